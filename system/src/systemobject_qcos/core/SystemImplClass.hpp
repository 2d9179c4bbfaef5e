// "quarn.system.SystemImpl": the table of the overridable methods every System object inherits,
// and the define hook that adds them with their default bodies.
#pragma once

#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qx/qxArray.hpp>

#include "core/ClassInfos.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

// Declares the superclass "handle" on `builder` and adds the methods of systemImplMethodTable()
// in table order, each a new method info made by its row. Records the class's name ID first
// (getSystemImplClassID). `info` must have stored its define-hook arguments already.
void defineSystemImplClass(CommonCI& info, qcos::COSClass* builder);

// The name ID of "quarn.system.SystemImpl" as its define hook saw it; empty before.
qcos::COSNameID getSystemImplClassID();

// One row of the SystemImpl method table: what the host sees of a method.
struct SystemImplMethodRow {
    enum Attributes : unsigned {
        kNone = 0,
        kStatic = 1u << 0, // isStatic answers true (no object argument)
        kSealed = 1u << 1, // isSealed answers true
        kHidden = 1u << 2, // isVisible answers false
    };
    static constexpr int kDefaultAccess = -1; // keep qcos::COSMethodInfo's default (public)

    const char* name;
    // A new signature.
    std::unique_ptr<qcos::COSMethodSignature> (*signature)();
    int access;          // qcos member access, or kDefaultAccess
    unsigned attributes; // Attributes bits
    // Makes the method info (allocated with qcos::COSMethodInfo's operator new; the caller owns
    // it until it hands it to the class).
    std::unique_ptr<qcos::COSMethodInfo> (*make)(const SystemImplMethodRow& row,
                                                 const CommonCI& owner);
};

// The 46 rows in order of registration.
const SystemImplMethodRow* systemImplMethodTable();
constexpr int kSystemImplMethodCount = 46;

// Base of the SystemImpl method infos: name, signature, access and attributes come from the
// row; the derived class's invoke is the default body.
class DefaultImplMI : public CommonMI {
public:
    // Takes the signature over (it stays with the caller when the constructor fails).
    DefaultImplMI(const SystemImplMethodRow& row, const CommonCI& owner,
                  std::unique_ptr<qcos::COSMethodSignature>&& signature);

    int getMemberAccess() const override;
    bool isStatic() const override { return (attributes_ & SystemImplMethodRow::kStatic) != 0; }
    bool isSealed() const override { return (attributes_ & SystemImplMethodRow::kSealed) != 0; }
    bool isVisible() const override { return (attributes_ & SystemImplMethodRow::kHidden) == 0; }

private:
    int access_;
    unsigned attributes_;
};

// The method info of class MI (a DefaultImplMI) for `row`, with the row's signature.
template <class MI>
std::unique_ptr<qcos::COSMethodInfo> makeDefaultImplMI(const SystemImplMethodRow& row,
                                                       const CommonCI& owner) {
    return std::make_unique<MI>(row, owner, row.signature());
}

// getDravonFunctionNamesImpl(obj) -> "flag": an empty 0-by-0 string array. The one method info
// of the table that other components may name.
class AuthorGetDravonFunctionNamesImplMI final : public DefaultImplMI {
public:
    using DefaultImplMI::DefaultImplMI;
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override;
};

// A default body called directly with fewer than `required` inputs (the host's call entry
// refuses such a call before it gets here) is a fault of the caller: an internal error naming
// `method`, raised before any argument is read.
void requireBodyInputs(int nInArgs, int required, const char* method);

// A new constraint of the class `className` ("quarn.system.Input-" or
// "OutputDimensionConstraint") whose Type is "Unspecified", made by the host function of the
// class name with that text: a new array owned by the caller. Errors of the host pass on.
qxArray* makeUnspecifiedDimensionConstraint(const char* className);

} // namespace soqcos
