// Exported handles on the per-class and per-property records of System classes.
#pragma once

#include <string>

#include <soqcos/Export.hpp>

namespace soqcos {

namespace impl {
struct MetaClass;
struct MetaProperty;
struct HandleAccess;
} // namespace impl

// Handle on the record of one property declared with the custom meta-property. Copying a handle
// copies the one pointer; the record is owned by its property object.
class SOQCOS_EXPORT MetaProperty {
public:
    MetaProperty() = default;

    bool isValid() const { return record_ != nullptr; }
    // The `Logical` attribute. Requires a valid handle.
    bool isBoolean() const;
    // The `Nontunable` attribute. Requires a valid handle.
    bool isNontunable() const;
    impl::MetaProperty* getImpl() const { return record_; }

private:
    friend struct impl::HandleAccess;
    explicit MetaProperty(impl::MetaProperty* record) : record_(record) {}
    impl::MetaProperty* record_ = nullptr;
};

// Handle on the record of one System class. Copying a handle copies the one pointer; the record
// is owned by its class object.
class SOQCOS_EXPORT MetaClass {
public:
    MetaClass() = default;

    bool isValid() const { return record_ != nullptr; }
    // The record of the property of that name (own or inherited); an invalid handle when the
    // class has no such property record or this handle is invalid.
    MetaProperty getProperty(const std::string& name) const;
    impl::MetaClass* getImpl() const { return record_; }

private:
    friend struct impl::HandleAccess;
    explicit MetaClass(impl::MetaClass* record) : record_(record) {}
    impl::MetaClass* record_ = nullptr;
};

} // namespace soqcos
