// The framework's host-language classes. They carry the class hierarchy that authors derive
// from; none defines an ...Impl method (those count as the author's own).
#include "FrameworkClasses.hpp"

#include <host/Authoring.hpp>

#include "ConstrainedSet.hpp"
#include "PropertySetSupport.hpp"

namespace host::framework {

using authoring::ClassDef;

namespace {

void declareRoots() {
    ClassDef("meta.class").define();
    ClassDef("meta.property").define();
    ClassDef("handle").define();
    // Display customisation and indexing mixins outside "quarn.system".
    ClassDef("quarn.mixin.CustomDisplay").inherits("handle").attr("Abstract").define();
    ClassDef("quarn.mixin.internal.indexing.Paren").inherits("handle").attr("Abstract").define();
}

void declareSystemClasses() {
    // The base class authors derive from: the public interface of the built-in classes and the
    // property attributes with get/set/display.
    ClassDef("quarn.System")
        .inherits("quarn.system.SystemInterface")
        .inherits("quarn.system.SystemAttributes")
        .inherits("quarn.mixin.CustomDisplay")
        .method(isInactivePropertyMethod())
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.SystemAdaptor").inherits("quarn.System").attr("Abstract").define();
    ClassDef("quarn.system.SystemAdaptorSFun")
        .inherits("quarn.system.SystemAdaptor")
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.SystemAdaptorCoreBlock")
        .inherits("quarn.system.SystemAdaptor")
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.SystemProp").inherits("quarn.System").attr("Abstract").define();
    ClassDef("quarn.system.SFunSystem").inherits("quarn.System").attr("Abstract").define();
    ClassDef("quarn.system.CoreBlockSystem").inherits("quarn.System").attr("Abstract").define();
    // Dimension constraints of inputs and outputs (queried by the block's size propagation).
    ClassDef("quarn.system.InputDimensionConstraint").enumMember("Unspecified", 0).define();
    ClassDef("quarn.system.OutputDimensionConstraint").enumMember("Unspecified", 0).define();
    // Values of constrained string properties and source-set declarations.
    declareConstrainedSet();
    declarePropertySetSupport();
    ClassDef("quarn.system.SourceSet").inherits("handle").define();
    // Display and code-generation helpers whose contexts have protected access to objects.
    ClassDef("quarn.system.display.internal.Property").inherits("handle").define();
    ClassDef("quarn.system.coder.SystemCore").inherits("handle").define();
}

void declareMixinClasses() {
    ClassDef("quarn.system.mixin.Nondirect")
        .inherits("quarn.system.mixin.NondirectCore")
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.mixin.Propagates")
        .inherits("quarn.system.mixin.PropagatesCore")
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.mixin.SampleTime")
        .inherits("quarn.system.mixin.SampleTimeCore")
        .attr("Abstract")
        .define();
    ClassDef("quarn.system.mixin.FiniteSource").inherits("handle").attr("Abstract").define();
    ClassDef("quarn.system.mixin.CustomIcon").inherits("handle").attr("Abstract").define();
    ClassDef("quarn.system.mixin.internal.CustomIcon").inherits("handle").attr("Abstract").define();
    ClassDef("quarn.system.mixin.internal.SampleTime")
        .inherits("quarn.system.mixin.SampleTimeInternalCore")
        .attr("Abstract")
        .define();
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
