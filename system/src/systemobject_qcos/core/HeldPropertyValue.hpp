// A property value read through a client, held for the length of a scope.
#pragma once

#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>

namespace soqcos {

// A property value read from an object with a client; the value stays the object's and is
// handed back to it (released) when the holder ends, also when an exception passes.
class [[nodiscard]] HeldPropertyValue {
public:
    HeldPropertyValue(qcos::COSInterface* object, const qcos::COSClient* client,
                      qcos::COSInterface* property)
        : object_(object), client_(client), property_(property),
          value_(object->getPropertyValue(client, property)) {}
    ~HeldPropertyValue() { object_->releasePropertyValue(client_, property_, value_); }
    HeldPropertyValue(const HeldPropertyValue&) = delete;
    HeldPropertyValue& operator=(const HeldPropertyValue&) = delete;

    qcos::COSValue value() const { return value_; }

private:
    qcos::COSInterface* object_;
    const qcos::COSClient* client_;
    qcos::COSInterface* property_;
    qcos::COSValue value_;
};

} // namespace soqcos
