// The members of "quarn.system.SystemInterface" and the per-object hooks of its class info.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <soqcos/Instance.hpp>

#include "core/ClassInfos.hpp"
#include "core/Instance.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

// One method of the class, in the order the define hook adds them.
struct SystemInterfaceMethodRow {
    const char* name;
    // Makes the method info (allocated with qcos::COSMethodInfo's operator new; the caller owns
    // it until it is handed to the class).
    CommonMI* (*create)(const CommonCI& owner, const SystemInterfaceMethodRow& row);
    int access;                              // member access: 0 public, 1 protected, 4 listed
    std::vector<std::string> allowedClasses; // for access 4
    bool sealed;
    bool hidden;
};

// The rows of the method table that this library builds, in table order.
const std::vector<SystemInterfaceMethodRow>& systemInterfaceMethodTable();

// A method info of the table: member access, sealed and visible come from its row.
// `MethodInfoBase` is CommonMI or a class derived from it with the same constructor.
template <class MethodInfoBase> class SystemInterfaceRowMI : public MethodInfoBase {
public:
    SystemInterfaceRowMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : MethodInfoBase(row.name, &owner), row_(row) {}

    int getMemberAccess() const override { return row_.access; }
    std::vector<std::string> getExtendedAccess() const override { return row_.allowedClasses; }
    bool isSealed() const override { return row_.sealed; }
    bool isVisible() const override { return !row_.hidden; }

private:
    const SystemInterfaceMethodRow& row_; // a row of the static table
};

// Base of the method infos of the table.
class SystemInterfaceMI : public SystemInterfaceRowMI<CommonMI> {
public:
    using SystemInterfaceRowMI::SystemInterfaceRowMI;
};

// A method of the table whose signature `makeSignature()` makes (a new signature). The derived
// method infos inherit this constructor.
template <auto makeSignature> class SignedSystemInterfaceMI : public SystemInterfaceMI {
public:
    SignedSystemInterfaceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceMI(owner, row) {
        setSignature(makeSignature());
    }
};

// How the methods of the table name themselves when systemObjectOf refuses their object.
constexpr const char* kSystemInterfaceMethod = "a SystemInterface method";

// The object of a table method that always gives one answer: a request for none still gets it
// (the caller's room holds max(nOutArgs, 1)), so nOutArgs becomes at least 1; then the object's
// Instance, as systemObjectOf finds it.
inline impl::Instance& oneAnswerObjectOf(int& nOutArgs, int nInArgs, const qcos::COSValue* inArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    return systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
}

// A row's `create` for the method info `MI`, made from the owner and the row (allocated with
// qcos::COSMethodInfo's operator new; the caller owns it until it is handed to the class).
template <class MI>
CommonMI* createTableMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new MI(owner, row);
}

// Declares the superclasses, the property isInQUARNSystemBlock and the methods of the table on
// the class being defined. `info` has stored the define hook's arguments already.
void defineSystemInterfaceMembers(CommonCI& info, qcos::COSClass* builder);

// The create hook: a new Instance (owning a new SysObj) with the object's name lists written.
// On an exception nothing is left allocated.
Instance* createSystemInterfaceInstance(qcos::COSInterface* object);

// The instance update after a class redefinition: new method cache, class and class record,
// then the name lists again. The SysObj (lock status included) and the plug-in data stay.
void updateSystemInterfaceInstance(Instance& instance);

namespace impl {
// Replaces the method cache by an empty one and looks the class and its record up again.
void refreshClassAndMethodCache(Instance& instance);
// Writes the class name, the discrete- and continuous-state names and the public tunable
// property names into the SysObj.
void setInstanceNameLists(Instance& instance);
} // namespace impl

// Collects the names of the properties that are public to set, not abstract and not Nontunable.
class TunablePropertyNameCollector final : public qcos::COSVisitor<qcos::COSInterface*> {
public:
    bool visit(qcos::COSInterface* member) override;
    const std::vector<const char*>& names() const { return names_; }

private:
    std::vector<const char*> names_; // owned by the property infos
};

} // namespace soqcos
