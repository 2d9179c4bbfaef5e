// The framework's host-language classes. They carry the class hierarchy that authors derive
// from; none defines an ...Impl method (those count as the author's own).
#include "FrameworkClasses.hpp"

#include <host/Authoring.hpp>

#include "ConstrainedSet.hpp"
#include "PropertySetSupport.hpp"

namespace host::framework {

using authoring::ClassDef;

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
    defineAbstract("quarn.mixin.CustomDisplay", "handle");
    defineAbstract("quarn.mixin.internal.indexing.Paren", "handle");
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
    defineAbstract("quarn.system.SystemAdaptor", "quarn.System");
    defineAbstract("quarn.system.SystemAdaptorSFun", "quarn.system.SystemAdaptor");
    defineAbstract("quarn.system.SystemAdaptorCoreBlock", "quarn.system.SystemAdaptor");
    defineAbstract("quarn.system.SystemProp", "quarn.System");
    defineAbstract("quarn.system.SFunSystem", "quarn.System");
    defineAbstract("quarn.system.CoreBlockSystem", "quarn.System");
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
