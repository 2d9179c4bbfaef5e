// The host's built-in functions for object services: delete, feval and the code-generation
// query.
#include "ObjectServiceBuiltins.hpp"

#include <cstdint>
#include <string>

#include <qcos/om.hpp>
#include <velquist/String.hpp>

#include "qcos/Registry.hpp"

namespace host::builtins {

namespace {

[[noreturn]] void invalidArgument(const char* function, const char* expected) {
    qcos::hostError("invalidArgumentType",
                    {std::string(function), std::int64_t{1}, std::string(expected)});
}

void checkNoOutputs(const char* function, int nOut, int allowed) {
    if (nOut > allowed) {
        qcos::hostError("tooManyOutputs",
                        {std::string(function), static_cast<std::int64_t>(allowed)});
    }
}

// The name of a char row or a non-missing string scalar; empty for anything else.
std::string functionName(const qxArray* a) {
    if (!Velquist::String::isScalarText(a, false, false)) {
        return {};
    }
    if (qxIsStringArray(a)) {
        const matrix::unique_array chars(qxCreateStringFromUTF16(Velquist::String::scalarText(a)));
        return qxArrayToUTF8(chars.get());
    }
    return qxArrayToUTF8(a);
}

} // namespace

void deleteObject(int nOut, qxArray** /*out*/, int nIn, qxArray* const* in) {
    const char* const name = "delete";
    checkNoOutputs(name, nOut, 0);
    if (nIn != 1) {
        qcos::hostError(nIn < 1 ? "notEnoughInputs" : "tooManyInputs",
                        {std::string(name), std::int64_t{1}});
    }
    qcos::COSInterface* object = in[0] != nullptr && qxIsObject(in[0]) && qxIsScalar(in[0])
                                     ? qxGetObjectElement(in[0], 0)
                                     : nullptr;
    if (object == nullptr) {
        invalidArgument(name, "object scalar");
    }
    if (object->isDeleted()) {
        return;
    }
    qcos::COSClass* cls = object->getClass();
    if (cls != nullptr && cls->findMethodMember(name) != nullptr) {
        callMethod(name, 0, nullptr, 1, in);
        return;
    }
    if (!object->isDeletionUnderWay()) {
        object->requestDeletion(qcos::COSGetPublicClient());
    }
    qcos::COSHostAccess::setDeleted(object);
}

void feval(int nOut, qxArray** out, int nIn, qxArray* const* in) {
    const char* const name = "feval";
    if (nIn < 1) {
        qcos::hostError("notEnoughInputs", {std::string(name), std::int64_t{1}});
    }
    const std::string function = functionName(in[0]);
    if (function.empty()) {
        invalidArgument(name, "function name");
    }
    callFunction(function, nOut, out, nIn - 1, in + 1);
}

void canGenerateQex(int nOut, qxArray** out, int nIn, qxArray* const* /*in*/) {
    const char* const name = "quarn.system.SysQex.canGenerateQex";
    if (nIn > 0) {
        qcos::hostError("tooManyInputs", {std::string(name), std::int64_t{0}});
    }
    checkNoOutputs(name, nOut, 1);
    out[0] = qxCreateLogicalScalar(false);
}

std::vector<std::pair<std::string, HostFunction>> objectServiceBuiltins() {
    return {{"delete", deleteObject},
            {"feval", feval},
            {"quarn.system.SysQex.canGenerateQex", canGenerateQex}};
}

} // namespace host::builtins
