// The method tables of the mixin classes: one row per method (what the host sees of it and its
// body), the method info that answers from its row, and the define hook's part that adds them.
#pragma once

#include <cstddef>
#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>

namespace soqcos {

class CommonCI;

namespace mixin {

// One method of a mixin class. A class's rows are one static table; its define hook adds them in
// table order, which is the order the host lists them in.
struct MethodRow {
    using Body = void (*)(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs);
    enum Attributes : unsigned {
        kNone = 0,
        kAbstract = 1u << 0, // isAbstract answers true
        kSealed = 1u << 1,   // isSealed answers true
        kHidden = 1u << 2,   // isVisible answers false
    };

    const char* name;
    std::unique_ptr<qcos::COSMethodSignature> (*signature)(); // a new signature each call
    int access;                                               // qcos::kAccessPublic or ...Protected
    unsigned attributes;                                      // Attributes bits
    Body body; // the method's body; doNothing for the abstract methods
};

// Short names for the rows' columns.
constexpr int kPublic = qcos::kAccessPublic;
constexpr int kProtected = qcos::kAccessProtected;
constexpr unsigned kAbstract = MethodRow::kAbstract;
constexpr unsigned kSealed = MethodRow::kSealed;
constexpr unsigned kSealedHidden = MethodRow::kSealed | MethodRow::kHidden;

// The body of an abstract method, which the author's class defines: it answers nothing.
void doNothing(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs);

// The define hook of a mixin class after its class info stored the definition arguments: keeps the
// class's name ID in `classID`, declares the superclass "handle" and adds one method info per row,
// in row order (the class owns each from its addMethodInfo on).
void defineMixinClass(qcos::COSClass* builder, const CommonCI& owner, qcos::COSNameID& classID,
                      const MethodRow* rows, std::size_t count);
template <std::size_t N>
void defineMixinClass(qcos::COSClass* builder, const CommonCI& owner, qcos::COSNameID& classID,
                      const MethodRow (&rows)[N]) {
    defineMixinClass(builder, owner, classID, rows, N);
}

} // namespace mixin

} // namespace soqcos
