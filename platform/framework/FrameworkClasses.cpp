// The framework's host-language classes. They carry the class hierarchy that authors derive
// from; none defines an ...Impl method (those count as the author's own).
#include "FrameworkClasses.hpp"

#include <cstdint>
#include <string>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "ConstrainedSet.hpp"
#include "Display.hpp"
#include "PropertySetSupport.hpp"
#include "SampleTimeSpecification.hpp"
#include "SourceSet.hpp"
#include "SystemCloneMethods.hpp"

namespace host::framework {

using authoring::ClassDef;
using authoring::Prop;

namespace {

// An abstract class with one superclass.
void defineAbstract(const char* name, const char* superclass) {
    ClassDef(name).inherits(superclass).attr("Abstract").define();
}

void declareRoots() {
    ClassDef("meta.class").define();
    ClassDef("meta.property").define();
    ClassDef("handle").define();
    // Display customisation and indexing mixins outside "quarn.system".
    declareCustomDisplay();
    defineAbstract("quarn.mixin.internal.indexing.Paren", "handle");
    // The block diagram's numeric types: a data-type description and a fixed-point value,
    // which data-type answers and fixed-point ports carry.
    ClassDef("embedded.numerictype").inherits("handle").define();
    ClassDef("embedded.fi").inherits("handle").define();
}

constexpr const char* kDimensionConstraintType = "quarn.system.DimensionConstraintType";

// InputDimensionConstraint(typeName) / OutputDimensionConstraint(typeName): the constraint of
// the named kind, whose `Type` holds that member of the constraint-type enumeration (only the
// constructor writes it). Without a name the kind is "Unspecified". A name that is not a char
// row vector raises "quarnhost:cos:invalidArgumentType", an unknown name the enumeration's
// "quarnhost:cos:noSuchProperty".
authoring::Method dimensionConstraintConstructor(const char* className, const char* shortName) {
    return authoring::Method(shortName).in("type").body([className](authoring::Call& c) {
        std::string typeName = "Unspecified";
        if (c.nargin() >= 2) {
            const qxArray* type = c.in(1);
            if (type == nullptr || !qxIsChar(type) || qxGetDimensions(type).size() != 2 ||
                qxGetM(type) != 1) {
                foundation::core::except::throwHostError(resource_core::BaseMsgID(
                    "quarnhost:cos", "invalidArgumentType",
                    {std::string(className), std::int64_t{1}, std::string("char row vector")}));
            }
            typeName = qxArrayToUTF8(type);
        }
        const matrix::unique_array member(
            omGetEnumerationMember(kDimensionConstraintType, typeName.c_str()));
        c.self()->setPropertyArray("Type", member.get(), c.definitionContext());
    });
}

void declareDimensionConstraint(const char* className, const char* shortName) {
    ClassDef(className)
        .property(Prop("Type").setAccess(qcos::kAccessPrivate))
        .method(dimensionConstraintConstructor(className, shortName))
        .define();
}

// The kinds of constraint: none, the port's size must be the constraint's, or a whole multiple
// of it.
void declareDimensionConstraints() {
    ClassDef(kDimensionConstraintType)
        .enumMember("Unspecified", 0)
        .enumMember("Match", 1)
        .enumMember("MultipleOf", 2)
        .define();
    declareDimensionConstraint("quarn.system.InputDimensionConstraint", "InputDimensionConstraint");
    declareDimensionConstraint("quarn.system.OutputDimensionConstraint",
                               "OutputDimensionConstraint");
}

void declareSystemClasses() {
    // The base class authors derive from: the public interface of the built-in classes and the
    // property attributes with get/set/display.
    ClassDef("quarn.System")
        .inherits("quarn.system.SystemInterface")
        .inherits("quarn.system.SystemAttributes")
        .inherits("quarn.mixin.CustomDisplay")
        .method(isInactivePropertyMethod())
        // The display's group helpers, found through the object's class (the conversion through
        // "quarn.system.SystemProp").
        .method(defaultPropertyGroupsMethod())
        .method(removeInactivePropertiesMethod())
        .method(convertGroupsToValuesMethod())
        .method(cloneImplMethod())
        .method(sysObjNodeCloneHelperMethod())
        .attr("Abstract")
        .define();
    defineAbstract("quarn.system.SystemAdaptor", "quarn.System");
    defineAbstract("quarn.system.SystemAdaptorSFun", "quarn.system.SystemAdaptor");
    defineAbstract("quarn.system.SystemAdaptorCoreBlock", "quarn.system.SystemAdaptor");
    defineAbstract("quarn.system.SystemProp", "quarn.System");
    defineAbstract("quarn.system.SFunSystem", "quarn.System");
    defineAbstract("quarn.system.CoreBlockSystem", "quarn.System");
    // Dimension constraints of inputs and outputs (queried by the block's size propagation).
    declareDimensionConstraints();
    // Values of constrained string properties and source-set declarations.
    declareConstrainedSet();
    declarePropertySetSupport();
    // How an object states its sample time to the block diagram.
    declareSampleTimeSpecification();
    declareSourceSet();
    // Display and code-generation helpers whose contexts have protected access to objects.
    ClassDef("quarn.system.display.internal.Property").inherits("handle").define();
    ClassDef("quarn.system.coder.SystemCore").inherits("handle").define();
}

void declareMixinClasses() {
    defineAbstract("quarn.system.mixin.Nondirect", "quarn.system.mixin.NondirectCore");
    defineAbstract("quarn.system.mixin.Propagates", "quarn.system.mixin.PropagatesCore");
    defineAbstract("quarn.system.mixin.SampleTime", "quarn.system.mixin.SampleTimeCore");
    defineAbstract("quarn.system.mixin.FiniteSource", "handle");
    defineAbstract("quarn.system.mixin.CustomIcon", "handle");
    defineAbstract("quarn.system.mixin.internal.CustomIcon", "handle");
    defineAbstract("quarn.system.mixin.internal.SampleTime",
                   "quarn.system.mixin.SampleTimeInternalCore");
}

} // namespace

void declareClasses(const Selection& which) {
    declareRoots();
    if (which.systemPackage) {
        declareSystemClasses();
        if (which.mixinPackage) {
            declareMixinClasses();
        }
    }
}

} // namespace host::framework
