// "quarn.System"'s default inactive-property query, and "quarn.system.internal.DynamicStringSet":
// a constrained set of texts that the framework may swap, on one object, for another such set.
//
//   set = quarn.system.internal.DynamicStringSet({'Fast', 'Slow'});
//   isValidPerInstanceReplacement(set, quarn.system.internal.DynamicStringSet({'A'}))  -> true
//   isValidPerInstanceReplacement(set, {'A'})                                         -> false
#include "PropertySetSupport.hpp"

#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

namespace {

using authoring::Call;
using authoring::ClassDef;
using authoring::Method;

constexpr const char* kClassName = "quarn.system.internal.DynamicStringSet";
constexpr const char* kConstrainedSetClass = "quarn.system.internal.ConstrainedSet";

// DynamicStringSet(values): the allowed texts are kept as the constrained set keeps them, by
// calling the superclass constructor with the values.
void construct(Call& c) {
    if (c.nargin() < 2) {
        return; // no values: the empty set the superclass constructor made
    }
    const qcos::COSValue in[] = {qcos::COSValue(c.in(0)), qcos::COSValue(c.in(1))};
    qcos::COSValue none[1];
    int nOut = 0;
    omCallMethod(qcos::COSNameID(kConstrainedSetClass), "ConstrainedSet", c.definitionContext(),
                 nOut, none, 2, in, false);
}

// isValidPerInstanceReplacement(set, newValue): a dynamic set may only be replaced by another
// dynamic set (one object of this class or of a subclass).
void isValidPerInstanceReplacement(Call& c) {
    const qxArray* candidate = c.in(1);
    const bool valid = candidate != nullptr && qxIsObject(candidate) && qxIsScalar(candidate) &&
                       qxIsA(candidate, kClassName);
    c.setOut(0, qxCreateLogicalScalar(valid));
}

void answerActive(Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); }

} // namespace

Method isInactivePropertyMethod() {
    return Method("isInactiveProperty")
        .in("obj")
        .in("propertyName")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body(answerActive);
}

void declarePropertySetSupport() {
    ClassDef(kClassName)
        .inherits(kConstrainedSetClass)
        .method(Method("DynamicStringSet").in("values").body(construct))
        .method(Method("isValidPerInstanceReplacement")
                    .in("obj")
                    .in("newValue")
                    .out("valid")
                    .body(isValidPerInstanceReplacement))
        .define();
}

} // namespace host::framework
