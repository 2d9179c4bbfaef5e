// Calling contexts: who is calling, which decides the member access granted.
#pragma once

#include <qcos/COSValue.hpp>

namespace qcos {

class COSClass;

// Member access values.
enum MemberAccess : int {
    kAccessPublic = 0,
    kAccessProtected = 1,
    kAccessPrivate = 2,
    kAccessNone = 3,            // nobody, not even the class itself
    kAccessExtended = 4,        // the listed classes (and the defining class and its subclasses)
    kAccessExtendedPrivate = 5, // the listed classes and the defining class only
};

// A client is either the public one or the definition context of a class, which has the access
// of that class: private members of it, protected members of it and of its superclasses.
class COSClient {
public:
    // The public client.
    COSClient() = default;
    // The definition context of `cls`.
    explicit COSClient(const COSClass* cls) : class_(cls) {}
    const COSClass* contextClass() const { return class_; }
    bool isPublic() const { return class_ == nullptr; }

private:
    const COSClass* class_ = nullptr;
};

const COSClient* COSGetPublicClient();

// True when `client` has protected access for the class named `classID`: it is the definition
// context of that class or of a class that derives from it.
bool COSIsProtectedClient(const COSClient* client, const COSNameID& classID);

} // namespace qcos
