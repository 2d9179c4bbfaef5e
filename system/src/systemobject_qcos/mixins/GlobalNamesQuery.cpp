// "getGlobalNames": which global variables the author methods of an object use.
#include "mixins/GlobalNamesQuery.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/diag.hpp>
#include <in/Lexicon.hpp>
#include <qd/Dispatcher.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/NondirectClass.hpp"

namespace soqcos {

namespace impl {

namespace {

// The source the internal errors of the name recording name.
constexpr const char* kGlobalsSource = "systemobject_qcos\\globals";

// A list of global names as the text rules want it (see validateGlobalNamesResult): a string
// array or a cell array of names of at least one character; no char array.
bool isGlobalNameList(const qxArray* a) {
    constexpr NameListRules kGlobalNameRules{false, false};
    // The parsed names are thrown away: only the fault code decides, and cacheGlobalsForMethod
    // reads the texts again from the array itself.
    std::vector<std::u16string> names;
    return readNameList(a, kGlobalNameRules, names) == NameListFault::none;
}

// The author method of `slot` with the object, for `count` outputs read by their declared
// types; outputs it does not give stay null.
template <std::size_t count>
std::array<matrix::unique_array, count> askForLists(Instance& instance, MethodSlot slot,
                                                    const qcos::COSValue* inArgs) {
    // The method is resolved before the call because the output slots are built from its
    // declaration.
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::CallOutputs outputs(method, static_cast<int>(count));
    int nOut = static_cast<int>(count);
    const qcos::COSValue in[1] = {inArgs[0]};
    detail::callImplMethod(instance, slot, nOut, outputs.data(), 1, in);
    std::array<matrix::unique_array, count> lists;
    // Both bounds matter: with count 3 and nOut at 2 after the call, the first two lists are taken
    // and lists[2] stays null.
    for (std::size_t i = 0; i < count && static_cast<int>(i) < nOut; ++i) {
        lists[i].reset(outputs.takeArray(static_cast<int>(i)));
    }
    return lists;
}

} // namespace

bool isClassFileNotPlainSource(const std::string& className) {
    const std::optional<qdFileInfo> file =
        qdFindFunctionFromUserSpecifiedName(fl::i18n::to_u16(className));
    // A class the dispatcher cannot find counts as not plain, so the query falls back to
    // getGlobalNamesImpl.
    if (!file) {
        return true;
    }
    // A path ending in "Foo.q" gives "q", and one ending in "Foo.qx" gives "qx". A path without a
    // dot is compared whole. The comparison is case-sensitive, so "Q" does not count as plain
    // source.
    const std::size_t dot = file->path.rfind('.');
    const std::string extension =
        dot == std::string::npos ? file->path : file->path.substr(dot + 1);
    return extension != "q";
}

RuntimeGlobalLists callFindRuntimeGlobals(Instance& instance, const qcos::COSValue* inArgs) {
    return askForLists<3>(instance, MethodSlot::findRuntimeGlobals, inArgs);
}

void validateGlobalNamesResult(RuntimeGlobalLists& lists) {
    for (const matrix::unique_array& list : lists) {
        if (!isGlobalNameList(list.get())) {
            // One bad list discards all three, including those that already passed.
            for (matrix::unique_array& each : lists) {
                each.reset();
            }
            errorInvalidStringContents("findRuntimeGlobals");
        }
    }
}

matrix::unique_array callGetGlobalNamesImpl(Instance& instance, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // Declared outside the block so that the answer outlives the frame. The frame ends before the
    // check, so an error about the answer is raised with the query state already undone.
    matrix::unique_array answer;
    {
        const detail::QueryFrame frame(sysObj);
        answer = detail::askWithObjectOnly(instance, MethodSlot::getGlobalNamesImpl, inArgs[0]);
    }
    if (!isGlobalNameList(answer.get())) {
        answer.reset();
        errorInvalidStringContents("getGlobalNamesImpl");
    }
    return answer;
}

void cacheGlobalsForMethod(const qxArray* names, const std::string& methodName,
                           sysobj::SysObj& sysObj) {
    // The checks before this keep char arrays and other values away: reaching here with one is
    // a fault of the library.
    if (qxIsChar(names)) {
        diag::terminate("Validation not performed", kGlobalsSource, 200, __PRETTY_FUNCTION__);
    }
    std::vector<std::string> texts;
    const std::size_t n = qxGetNumberOfElements(names);
    if (qxIsStringArray(names)) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::u16string* text = qxGetStringElement(names, i);
            // A missing string element becomes empty text here and goes through the same name
            // check as the others.
            texts.push_back(text != nullptr ? fl::i18n::to_narrow(*text) : std::string());
        }
    } else if (qxIsCell(names)) {
        for (std::size_t i = 0; i < n; ++i) {
            texts.push_back(qxArrayToUTF8(qxGetCell(names, i)));
        }
    } else {
        diag::terminate("Validation not performed", kGlobalsSource, 206, __PRETTY_FUNCTION__);
    }
    // Names gather in a local set, so a bad name late in the list leaves no partial record.
    // Duplicates collapse: "b", "a", "b" is recorded as "a" and "b". An empty list records an
    // empty set.
    std::set<std::string> valid;
    for (const std::string& text : texts) {
        if (!qxIsValidVarName(text.c_str())) {
            sysObjHandleError(QUARN::system::invalidGlobalNamesStringInfer(methodName), true);
        }
        valid.insert(text);
    }
    sysObj.cacheGlobalDSMStringsForMethod(methodName, std::move(valid));
}

} // namespace impl

namespace {

class UserGetGlobalNamesMI final : public SignedSystemInterfaceMI<createObjectToAnyFlagSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = oneAnswerObjectOf(nOutArgs, nInArgs, inArgs);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const bool notPlain = impl::isClassFileNotPlainSource(getImplClassName(&instance));
        // Set before either source is asked, so it keeps the new value even if the query then
        // raises. loadGlobalsIntoMethodWorkspace and checkGlobalsAfterCall read it later: at 1
        // they give the info cache the names recorded per method, at 0 they use the names the
        // cache already has.
        sysObj.runtimeGlobals = notPlain ? 0 : 1;
        if (notPlain) {
            outArgs[0] = qcos::COSValue(impl::callGetGlobalNamesImpl(instance, inArgs).release());
            return;
        }
        impl::RuntimeGlobalLists lists = impl::callFindRuntimeGlobals(instance, inArgs);
        // Must come before the recording below, since cacheGlobalsForMethod ends the process on a
        // value that is neither a string array nor a cell array. All three lists are checked, even
        // though a class that is not Nondirect uses only the first two.
        impl::validateGlobalNamesResult(lists);
        if (derivesFromNondirect(impl::detail::recordClass(instance))) {
            // The method names are the keys under which globalNamesOfMethod looks the sets up, so
            // they must match the names given to callWithMethodGlobals. If the updateImpl list
            // raises, the outputImpl names stay recorded.
            impl::cacheGlobalsForMethod(lists[1].get(), "outputImpl", sysObj);
            impl::cacheGlobalsForMethod(lists[2].get(), "updateImpl", sysObj);
        } else {
            impl::cacheGlobalsForMethod(lists[1].get(), "stepImpl", sysObj);
        }
        // The full list is released only after the recording, so an error raised above still
        // destroys it with the array.
        outArgs[0] = qcos::COSValue(lists[0].release());
    }
};

} // namespace

CommonMI* createUserGetGlobalNamesMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserGetGlobalNamesMI(owner, row);
}

} // namespace soqcos
