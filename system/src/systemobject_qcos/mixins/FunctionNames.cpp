// "getDravonFunctionNames": the author's list of function names and its checks.
#include "mixins/FunctionNames.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <in/Lexicon.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <velquist/String.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace impl {

namespace {

using TextDispatch = Velquist::String::TextDispatch;

constexpr const char* kFunctionNamesMethod = "getDravonFunctionNamesImpl";

// A char row is one name; every name has at least one character.
constexpr NameListRules kFunctionNameRules{true, false};

[[noreturn]] void refuse(const resource_core::BaseMsgID& msg) { sysObjHandleError(msg, true); }

// More than two dimensions, or two dimensions that are both 2 or more.
void checkListShape(const std::string& method, const qxArray* list) {
    const std::vector<std::size_t>& dims = qxGetDimensions(list);
    if (dims.size() > 2 || (dims.size() == 2 && dims[0] >= 2 && dims[1] >= 2)) {
        refuse(QUARN::system::invalidDravonFunctionNameMoreThanOneNonUnityDims(method));
    }
}

// One part of a name: the variable-name test first, then the keyword test.
void checkNamePart(const std::string& method, const std::u16string& part) {
    if (!qxIsValidVarName(part)) {
        refuse(QUARN::system::invalidDravonFunctionName(method, part, method));
    }
    if (inIsKeyword(part)) {
        refuse(QUARN::system::invalidDravonFunctionNameIsKeyword(method, part, method));
    }
}

// One name: a valid name, or two joined by a single ".".
void checkName(const std::string& method, const std::u16string& name) {
    std::vector<std::u16string> parts;
    boost::split(parts, name, boost::is_any_of(u"."));
    if (parts.size() > 2) {
        refuse(QUARN::system::invalidDravonFunctionName(method, name, method));
    }
    for (const std::u16string& part : parts) {
        checkNamePart(method, part);
    }
}

// The name checks of a list, in element order; a name equal to an earlier one is refused when
// it is reached, after its own checks.
void checkNameList(const std::string& method, const std::vector<std::u16string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        checkName(method, names[i]);
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
            if (names[earlier] == names[i]) {
                refuse(
                    QUARN::system::invalidDravonFunctionNameIsDupicate(method, names[i], method));
            }
        }
    }
}

} // namespace

void validateDravonFunctionNames(const std::string& method, const qxArray* value) {
    // A value of no text kind raises TextDispatch::NotText here, before any other check.
    const TextDispatch::Kind kind = TextDispatch::kindOf(value);
    if (kind != TextDispatch::Kind::CharRow) {
        checkListShape(method, value);
    }
    std::vector<std::u16string> names;
    if (readNameList(value, kFunctionNameRules, names) != NameListFault::none) {
        errorInvalidStringContents(method);
    }
    checkNameList(method, names);
}

matrix::unique_array getValidatedFunctionNames(Instance& instance, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    matrix::unique_array answer;
    {
        const detail::QueryFrame frame(sysObj);
        answer =
            detail::askWithObjectOnly(instance, MethodSlot::getDravonFunctionNamesImpl, inArgs[0]);
    }
    bool isText = !qxIsChar(answer.get());
    if (isText) {
        try {
            validateDravonFunctionNames(kFunctionNamesMethod, answer.get());
        } catch (const TextDispatch::NotText&) {
            isText = false;
        } catch (...) {
            answer.reset(); // a refused answer is gone before its error passes on
            throw;
        }
    }
    if (!isText) {
        answer.reset();
        errorInvalidStringContents(kFunctionNamesMethod);
    }
    return answer;
}

} // namespace impl

namespace {

class UserGetDravonFunctionNamesMI final
    : public SignedSystemInterfaceMI<createObjectToAnyFlagSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = oneAnswerObjectOf(nOutArgs, nInArgs, inArgs);
        outArgs[0] = qcos::COSValue(impl::getValidatedFunctionNames(instance, inArgs).release());
    }
};

} // namespace

CommonMI* createUserGetDravonFunctionNamesMI(const CommonCI& owner,
                                             const SystemInterfaceMethodRow& row) {
    return new UserGetDravonFunctionNamesMI(owner, row);
}

} // namespace soqcos
