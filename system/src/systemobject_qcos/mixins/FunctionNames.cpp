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

std::u16string charRowText(const qxArray* a) {
    const char16_t* chars = qxGetChars(a);
    return chars != nullptr ? std::u16string(chars, qxGetNumberOfElements(a)) : std::u16string();
}

// The texts of a string array; every element must be present and not empty.
std::vector<std::u16string> stringListTexts(const std::string& method, const qxArray* list) {
    std::vector<std::u16string> texts;
    const std::size_t n = qxGetNumberOfElements(list);
    for (std::size_t i = 0; i < n; ++i) {
        const std::u16string* text = qxGetStringElement(list, i);
        if (text == nullptr || text->empty()) {
            errorInvalidStringContents(method);
        }
        texts.push_back(*text);
    }
    return texts;
}

// The texts of a cell array; every element must be a char row of at least one character.
std::vector<std::u16string> cellListTexts(const std::string& method, const qxArray* list) {
    std::vector<std::u16string> texts;
    const std::size_t n = qxGetNumberOfElements(list);
    for (std::size_t i = 0; i < n; ++i) {
        const qxArray* element = qxGetCell(list, i);
        if (!qxIsChar(element) || qxGetNumberOfDimensions(element) != 2 || qxGetM(element) != 1 ||
            qxGetNumberOfElements(element) == 0) {
            errorInvalidStringContents(method);
        }
        texts.push_back(charRowText(element));
    }
    return texts;
}

} // namespace

void validateDravonFunctionNames(const std::string& method, const qxArray* value) {
    switch (TextDispatch::kindOf(value)) {
    case TextDispatch::Kind::StringArray:
        checkListShape(method, value);
        checkNameList(method, stringListTexts(method, value));
        return;
    case TextDispatch::Kind::CharRow:
        if (qxGetNumberOfElements(value) == 0) {
            errorInvalidStringContents(method);
        }
        checkName(method, charRowText(value));
        return;
    case TextDispatch::Kind::Cell:
        checkListShape(method, value);
        checkNameList(method, cellListTexts(method, value));
        return;
    }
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
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        outArgs[0] = qcos::COSValue(impl::getValidatedFunctionNames(instance, inArgs).release());
    }
};

} // namespace

CommonMI* createUserGetDravonFunctionNamesMI(const CommonCI& owner,
                                             const SystemInterfaceMethodRow& row) {
    return new UserGetDravonFunctionNamesMI(owner, row);
}

} // namespace soqcos
