// Owning references to objects of the class-object system, as arrays hold them.
#pragma once

namespace qcos {
class COSInterface;
// Adds an owning reference. Null allowed.
void cosRetain(COSInterface* object) noexcept;
// Drops an owning reference; the last one destroys a plain object (its destroy hooks run).
void cosRelease(COSInterface* object) noexcept;
// True when the object's class is, or derives from, the named class.
bool cosIsA(const COSInterface* object, const char* className);
// The fully qualified class name of the object, "" for null.
const char* cosClassNameOf(const COSInterface* object);
} // namespace qcos
