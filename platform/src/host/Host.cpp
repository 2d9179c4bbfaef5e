// Start-up of the stand-in host: its own functions and the framework's host-language classes.
#include <host/Host.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <velquist/String.hpp>

#include "../../framework/FrameworkClasses.hpp"
#include "qcos/Registry.hpp"

namespace host {

namespace {

bool initialized = false;

void registerEquality(const char* name, bool nanUnequal) {
    registerFunction(
        name, [name, nanUnequal](int /*nOut*/, qxArray** out, int nIn, qxArray* const* in) {
            if (nIn != 2) {
                foundation::core::except::throwHostError(resource_core::BaseMsgID(
                    "quarnhost:function", "undefinedFunction", {std::string(name)}));
            }
            out[0] = qxCreateLogicalScalar(qxAreMatricesEqualNanOptional(in[0], in[1], nanUnequal));
        });
}

// enumeration(className): the members of an enumeration class as a 1-by-n object array, in
// the order the class declares them (0-by-0 when it has none). Each member is the one object
// omGetEnumerationMember hands out for it. The class name is a char row or a string scalar.
void enumerationMembers(int nOut, qxArray** out, int nIn, qxArray* const* in) {
    const char* const name = "enumeration";
    if (nIn < 1) {
        qcos::hostError("notEnoughInputs", {std::string(name), std::int64_t{1}});
    }
    if (nIn > 1) {
        qcos::hostError("tooManyInputs", {std::string(name), std::int64_t{1}});
    }
    if (nOut > 1) {
        qcos::hostError("tooManyOutputs", {std::string(name), std::int64_t{1}});
    }
    if (!Velquist::String::isScalarText(in[0], false, false)) {
        qcos::hostError("invalidArgumentType",
                        {std::string(name), std::int64_t{1}, std::string("char")});
    }
    // A string scalar is read through a char copy of its text.
    const matrix::unique_array chars(
        qxIsStringArray(in[0]) ? qxCreateStringFromUTF16(Velquist::String::scalarText(in[0]))
                               : nullptr);
    const std::string className = qxArrayToUTF8(chars != nullptr ? chars.get() : in[0]);
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(qcos::COSNameID(className));
    if (cls == nullptr) {
        qcos::hostError("undefinedClass", {className});
    }
    const auto* def =
        static_cast<const authoring::ClassDef*>(qcos::COSHostAccess::hostDefinition(cls));
    std::vector<matrix::unique_array> singles;
    std::vector<qcos::COSInterface*> members;
    if (def != nullptr) {
        for (const auto& member : def->enumMembers_) {
            singles.emplace_back(omGetEnumerationMember(className.c_str(), member.first.c_str()));
            members.push_back(qxGetObjectElement(singles.back().get(), 0));
        }
    }
    out[0] = qxCreateObjectArray(className, members);
}

// quarn.system.internal.isRestrictedToScalarEnumeration(property): true when the factory default
// of the property (a meta.property object) is a 1-by-1 object of an enumeration class. A
// property whose values are raw scalars, or that has no default, answers false.
void isRestrictedToScalarEnumeration(int nOut, qxArray** out, int nIn, qxArray* const* in) {
    const char* const name = "quarn.system.internal.isRestrictedToScalarEnumeration";
    if (nIn != 1) {
        qcos::hostError(nIn < 1 ? "notEnoughInputs" : "tooManyInputs",
                        {std::string(name), std::int64_t{1}});
    }
    if (nOut > 1) {
        qcos::hostError("tooManyOutputs", {std::string(name), std::int64_t{1}});
    }
    qcos::COSInterface* member =
        in[0] != nullptr && qxIsObject(in[0]) ? qxGetObjectElement(in[0], 0) : nullptr;
    const qcos::COSPropInfo* info = member != nullptr && member->kind() == qcos::COSKind::Property
                                        ? qcos::cosiToProp(member)
                                        : nullptr;
    if (info == nullptr) {
        qcos::hostError("invalidArgumentType",
                        {std::string(name), std::int64_t{1}, std::string("meta.property")});
    }
    bool restricted = false;
    if (qcos::rawScalarTypeOf(*info) == nullptr) {
        const qxArray* value = info->getFactoryDefault().array();
        qcos::COSInterface* element = value != nullptr && qxIsObject(value) && qxIsScalar(value)
                                          ? qxGetObjectElement(value, 0)
                                          : nullptr;
        restricted = element != nullptr && element->getClass() != nullptr &&
                     element->getClass()->isEnumeration();
    }
    out[0] = qxCreateLogicalScalar(restricted);
}

void start(const framework::Selection& which) {
    if (initialized) {
        return;
    }
    registerEquality("isequal", true);
    registerEquality("isequalwithequalnans", false);
    registerFunction("enumeration", enumerationMembers);
    registerFunction("quarn.system.internal.isRestrictedToScalarEnumeration",
                     isRestrictedToScalarEnumeration);
    framework::declareClasses(which);
    initialized = true;
}

} // namespace

void initialize() { start({}); }
void initializeWithoutMixinPackage() { start({true, false}); }
void initializeWithoutSystemPackage() { start({false, false}); }
bool isInitialized() { return initialized; }

} // namespace host
