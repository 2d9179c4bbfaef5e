// The object display: the short and long displays, the header and footer texts and the built-in
// getHeader and getFooter.
#include "attributes/ObjectDisplay.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <host/Output.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

constexpr const char* kPropertyGroupClass = "quarn.mixin.util.PropertyGroup";

// Header and footer modes.
constexpr std::uint32_t kShortDisplay = 0;
constexpr std::uint32_t kLongDisplay = 1;
constexpr int kMixinHeader = 0;
constexpr int kHeaderWithProperties = 1;
constexpr int kHeaderWithNoProperties = 2;
constexpr int kFooterWithLink = 0;
constexpr int kNoFooter = 1;

std::u16string catalogText(const resource_core::BaseMsgID& msg) {
    return fl::i18n::MessageCatalog::get_message(msg, fl::i18n::VqLocale::global());
}

std::u16string u16(const std::string& text) { return fl::i18n::to_u16(text); }

// Calls `method` of the class `classID` by name with `client` and the array inputs; the answers,
// read by the method's declared output types, are owned by the caller (null for an answer not
// given). Errors of the method pass on unchanged.
std::vector<matrix::unique_array> callByName(const qcos::COSNameID& classID, const char* method,
                                             const qcos::COSClient* client, int nOut,
                                             std::initializer_list<const qxArray*> inputs) {
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(classID);
    qcos::COSInterface* member = cls != nullptr ? cls->findMethodMember(method) : nullptr;
    if (member == nullptr) {
        throw foundation::core::except::InternalError(std::string("the object display calls ") +
                                                      method + ", which " + classID.str() +
                                                      " does not have");
    }
    impl::detail::CallOutputs outputs(qcos::cosiToMethod(member), std::max(nOut, 1));
    std::vector<qcos::COSValue> in;
    in.reserve(inputs.size());
    for (const qxArray* a : inputs) {
        in.emplace_back(const_cast<qxArray*>(a));
    }
    int given = nOut;
    omCallMethod(classID, method, client, given, outputs.data(), static_cast<int>(in.size()),
                 in.data(), false);
    std::vector<matrix::unique_array> answers;
    for (int i = 0; i < nOut; ++i) {
        answers.emplace_back(i < given ? outputs.takeArray(i) : nullptr);
    }
    return answers;
}

// The text of a header or footer that a class's own method gave: a char array or a string
// scalar; anything else raises the string catalog's errors.
std::u16string answerText(const matrix::unique_array& answer) {
    return toU16StringCopy(answer, false);
}

bool isIdentifier(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front()))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// Whether some group from index `first` on has a "NumProperties" that is finite and above 0.
bool anyGroupHasProperties(const qxArray* groups, std::size_t first) {
    if (groups == nullptr || !qxIsObject(groups)) {
        return false;
    }
    for (std::size_t i = first; i < qxGetNumberOfElements(groups); ++i) {
        const matrix::unique_array count(qxGetPropertyShared(groups, i, "NumProperties"));
        const double n = count != nullptr && qxGetNumberOfElements(count.get()) > 0
                             ? qxGetScalar(count.get())
                             : 0.0;
        if (std::isfinite(n) && n > 0) {
            return true;
        }
    }
    return false;
}

// ---- header and footer texts ----

std::u16string buildHeaderText(const qcos::COSClient* client, const qxArray* objectArray,
                               const qcos::COSInterface* object, int mode) {
    if (mode == kMixinHeader || object->isDeleted()) {
        return answerText(
            callByName(frameworkClass::CustomDisplayMixin(), "getHeader", client, 1, {objectArray})
                .front());
    }
    const std::u16string text = mode == kHeaderWithProperties
                                    ? catalogText(QUARN::system::WithPropertiesText())
                                    : catalogText(QUARN::system::WithNoPropertiesText());
    const std::u16string className = u16(qxGetClassName(objectArray));
    if (!services::io::utPrintfIsHot()) {
        return u"  " + className + u" " + text + u"\n";
    }
    return u"  <a href=\"quarn:helpPopup('" + className + u"')\" style=\"font-weight:bold;\">" +
           className + u"</a> " + text + u"\n";
}

// The link that opens the long display of the variable `name` of class `className`.
std::u16string longDisplayLink(const std::u16string& name, const std::u16string& className) {
    return u"<a href=\"quarn:if exist('" + name +
           u"','var'),quarn.system.SystemProp.longDisplayFromClick(" + name + u",'" + name +
           u"','" + className + u"');else,quarn.system.internal.longDisplayFromClickError('" +
           name + u"');end\">" + catalogText(QUARN::system::AllPropertiesText()) + u"</a>";
}

// The footer: empty in mode kNoFooter; otherwise the line that tells how to show all
// properties. Only an identifier is spliced into the link; any other name (an expression)
// gets the footer that a display without a variable name gets.
std::u16string buildFooterText(int mode, const impl::Instance* instance,
                               const std::string& arrayName, bool hasProperties) {
    if (mode == kNoFooter) {
        return {};
    }
    std::u16string text;
    const std::u16string& newline = services::io::GetNewline();
    if (newline.empty() || newline.front() != u'\n' || !hasProperties) {
        text += u"\n";
    }
    text += u"  ";
    if (!services::io::utPrintfIsHot()) {
        text += catalogText(QUARN::system::FooterTextNoArrayName(std::string("get")));
    } else if (!isIdentifier(arrayName)) {
        text += catalogText(QUARN::system::FooterTextNoArrayName(
            std::string("<a href=\"quarn:helpPopup get\">get</a>")));
    } else {
        const std::u16string link =
            longDisplayLink(u16(arrayName), u16(getImplClassName(instance)));
        text += catalogText(QUARN::system::FooterTextWithArrayName(link));
    }
    return text + u"\n";
}

// ---- the display ----

// One display of one object.
struct DisplayCall {
    const qxArray* array = nullptr;
    const qcos::COSInterface* object = nullptr;
    const impl::Instance& instance;
    DisplayState& state;
    const qcos::COSClient* client = nullptr; // the SystemAttributes definition context
    qcos::COSNameID classID;                 // the object's class, whose methods the display calls

    const impl::MetaClass& record() const { return impl::detail::recordOf(instance); }
};

DisplayState& requireDisplayState(const qcos::COSInterface* object) {
    DisplayState* state = object != nullptr ? displayStateOf(object) : nullptr;
    if (state == nullptr) {
        throw foundation::core::except::InternalError(
            "a System object was displayed without its display state");
    }
    return *state;
}

const impl::Instance& requireInstance(const qcos::COSInterface* object) {
    const impl::Instance* instance =
        getImplInstance(qcos::COSInterfacePtr(const_cast<qcos::COSInterface*>(object), 2));
    if (instance == nullptr) {
        throw foundation::core::except::InternalError(
            "a System object was displayed without System object data");
    }
    return *instance;
}

// The groups the class's `method` gives, as it gives them. Anything but empty or property
// groups raises "QUARN:system:BadPropertyGroup".
matrix::unique_array classPropertyGroups(const DisplayCall& call, const char* method) {
    matrix::unique_array groups =
        std::move(callByName(call.classID, method, call.client, 1, {call.array}).front());
    if (!qxIsEmpty(groups.get()) && !qxIsA(groups.get(), kPropertyGroupClass)) {
        sysObjHandleError(QUARN::system::BadPropertyGroup(qxGetClassName(call.array),
                                                          std::string(kPropertyGroupClass)),
                          true);
    }
    return groups;
}

// `groups` without the properties the object reports inactive. A group that loses one comes
// back as a new group object.
matrix::unique_array withoutInactiveProperties(const DisplayCall& call, const qxArray* groups) {
    return std::move(callByName(call.classID, "removeInactivePropertiesFromPropertyGroups",
                                call.client, 1, {call.array, groups})
                         .front());
}

// The groups the class's `method` gives, without inactive properties.
matrix::unique_array filteredPropertyGroups(const DisplayCall& call, const char* method) {
    const matrix::unique_array groups = classPropertyGroups(call, method);
    return withoutInactiveProperties(call, groups.get());
}

// The framework's groups: (groups, whether the short display leaves properties out).
std::pair<matrix::unique_array, bool> defaultPropertyGroups(const DisplayCall& call, bool isLong) {
    const matrix::unique_array flag(qxCreateLogicalScalar(isLong));
    std::vector<matrix::unique_array> answers =
        callByName(call.classID, "getDefaultCustomDisplayPropertyGroups", call.client, 2,
                   {call.array, flag.get()});
    return {std::move(answers[0]), qxIsLogicalScalarTrue(answers[1].get())};
}

// Whether the long groups show properties that the short ones leave out: the filtered long
// groups past the leading ones both share have a property. The groups are compared as the class
// gave them (the same group objects), since the inactive-property filter makes a new object of
// every group it shortens, for each list apart.
bool shortDisplayOmitsProperties(const qxArray* shortGroups, const qxArray* longGroups,
                                 const qxArray* filteredLongGroups) {
    const std::size_t nS = qxGetNumberOfElements(shortGroups);
    const std::size_t nL = qxGetNumberOfElements(longGroups);
    if (nS == 0 && nL == 0) {
        return false;
    }
    if (nL < nS) {
        return true;
    }
    std::size_t start = nS;
    for (std::size_t i = 0; i < nS; ++i) {
        // The identity of two scalar objects is the identity of the objects.
        if (omGetArrayElement(shortGroups, i) != omGetArrayElement(longGroups, i)) {
            start = 0;
            break;
        }
    }
    return anyGroupHasProperties(filteredLongGroups, start);
}

std::u16string displayHeader(const DisplayCall& call, bool hasProperties) {
    if (call.record().hasGetHeader) {
        return answerText(
            callByName(call.classID, "getHeader", call.client, 1, {call.array}).front());
    }
    return buildHeaderText(call.client, call.array, call.object,
                           hasProperties ? kHeaderWithProperties : kHeaderWithNoProperties);
}

// A display: the short or the long one. Holds the SystemAttributes definition context, the
// client of every call the display makes.
class DisplayImplementation {
public:
    explicit DisplayImplementation(const qcos::COSClient* context) : context_(context) {}
    virtual ~DisplayImplementation() = default;
    DisplayImplementation(const DisplayImplementation&) = delete;
    DisplayImplementation& operator=(const DisplayImplementation&) = delete;

    // Prints the object's display to the host's command output. The state's inDisplay is 1 for
    // its length; the whole state gets its earlier values back on every way out, so that a
    // display nested in another of the same object (a class's getFooter that shows the long
    // display) leaves the outer one what it stored. Errors of the calls pass on.
    void display(const qxArray* objectArray) const;

protected:
    virtual std::uint32_t displayMode() const = 0;
    virtual matrix::unique_array propertyGroups(const DisplayCall& call) const = 0;
    virtual std::u16string footer(const DisplayCall& call, const std::string& arrayName,
                                  bool hasProperties) const = 0;

private:
    const qcos::COSClient* context_;
};

void DisplayImplementation::display(const qxArray* objectArray) const {
    // As stored: a deleted object is displayed too.
    const qcos::COSInterface* object = omGetArrayElement(objectArray, 0);
    const impl::Instance& instance = requireInstance(object);
    DisplayState& state = requireDisplayState(object);
    const qcos::COSClass* cls = impl::detail::recordClass(instance);
    const DisplayCall call{objectArray, object, instance, state, context_, cls->getNameID()};

    DisplayState running = state;
    running.inDisplay = 1;
    const detail::SaveAndRestore<DisplayState> whole(state, std::move(running));
    state.mode = displayMode();
    const matrix::unique_array groups = propertyGroups(call);
    const matrix::unique_array converted(qxIsEmpty(groups.get())
                                             ? qxCreateDoubleMatrix(0, 0)
                                             : callByName(frameworkClass::SystemProp(),
                                                          "convertToTrueFalseStructPropertyGroups",
                                                          context_, 1, {objectArray, groups.get()})
                                                   .front()
                                                   .release());
    services::io::OutputStream& out = services::io::uout();
    const bool hasProperties = anyGroupHasProperties(converted.get(), 0);
    state.hasProperties = hasProperties ? 1 : 0;

    const std::u16string header = displayHeader(call, hasProperties);
    out << header;
    if (!header.empty() && hasProperties) {
        out << u"\n";
    }
    if (!qxIsEmpty(converted.get())) {
        callByName(frameworkClass::CustomDisplayMixin(), "displayPropertyGroups", context_, 0,
                   {objectArray, converted.get()});
    }
    const std::string name = services::io::ioGetArrayName(objectArray, 1);
    std::u16string footerText;
    if (call.record().hasGetFooter) {
        state.arrayName = name;
        footerText =
            answerText(callByName(call.classID, "getFooter", context_, 1, {objectArray}).front());
    } else {
        footerText = footer(call, name, hasProperties);
    }
    out << footerText;
    if (!footerText.empty()) {
        out << services::io::GetNewline();
    }
}

class ShortDisplay final : public DisplayImplementation {
public:
    using DisplayImplementation::DisplayImplementation;

private:
    std::uint32_t displayMode() const override { return kShortDisplay; }

    matrix::unique_array propertyGroups(const DisplayCall& call) const override {
        matrix::unique_array groups;
        bool omits = false;
        if (call.record().hasGetPropertyGroups) {
            const matrix::unique_array given = classPropertyGroups(call, "getPropertyGroups");
            groups = withoutInactiveProperties(call, given.get());
            if (call.record().hasGetPropertyGroupsLongImpl) {
                const matrix::unique_array longGiven =
                    classPropertyGroups(call, "getPropertyGroupsLongImpl");
                const matrix::unique_array longGroups =
                    withoutInactiveProperties(call, longGiven.get());
                omits = shortDisplayOmitsProperties(given.get(), longGiven.get(), longGroups.get());
            }
        } else {
            std::tie(groups, omits) = defaultPropertyGroups(call, false);
        }
        call.state.shortOmitsProperties = omits ? 1 : 0;
        return groups;
    }

    std::u16string footer(const DisplayCall& call, const std::string& arrayName,
                          bool hasProperties) const override {
        return buildFooterText(call.state.shortOmitsProperties != 0 ? kFooterWithLink : kNoFooter,
                               &call.instance, arrayName, hasProperties);
    }
};

class LongDisplay final : public DisplayImplementation {
public:
    using DisplayImplementation::DisplayImplementation;

private:
    std::uint32_t displayMode() const override { return kLongDisplay; }

    matrix::unique_array propertyGroups(const DisplayCall& call) const override {
        if (call.record().hasGetPropertyGroups) {
            return filteredPropertyGroups(call, call.record().hasGetPropertyGroupsLongImpl
                                                    ? "getPropertyGroupsLongImpl"
                                                    : "getPropertyGroups");
        }
        return std::move(defaultPropertyGroups(call, true).first);
    }

    std::u16string footer(const DisplayCall&, const std::string&, bool) const override {
        return {};
    }
};

// ---- the method infos ----

std::unique_ptr<qcos::COSMethodSignature> oneInputSignature(const char* outputType) {
    std::unique_ptr<qcos::COSMethodSignature> sig = newSignature();
    sig->addInput("any");
    if (outputType != nullptr) {
        sig->addOutput(outputType);
    }
    return sig;
}

// displayScalarObject(obj) and longDisplay(obj): print, give nothing.
class DisplayMethodMI : public CommonMI {
public:
    DisplayMethodMI(const char* name, const CommonCI& owner,
                    std::unique_ptr<DisplayImplementation> implementation)
        : CommonMI(name, &owner), implementation_(std::move(implementation)) {
        setSignature(oneInputSignature(nullptr));
    }

    void invoke(const qcos::COSClient* /*client*/, int& nOutArgs, qcos::COSValue* /*outArgs*/,
                int /*nInArgs*/, const qcos::COSValue* inArgs) const override {
        nOutArgs = 0;
        implementation_->display(inArgs[0].array());
    }

private:
    std::unique_ptr<DisplayImplementation> implementation_;
};

class DisplayScalarObjectMI final : public DisplayMethodMI {
public:
    explicit DisplayScalarObjectMI(const CommonCI& owner)
        : DisplayMethodMI("displayScalarObject", owner,
                          std::make_unique<ShortDisplay>(owner.definitionContext())) {}
    int getMemberAccess() const override { return qcos::kAccessProtected; }
};

class LongDisplayMI final : public DisplayMethodMI {
public:
    explicit LongDisplayMI(const CommonCI& owner)
        : DisplayMethodMI("longDisplay", owner,
                          std::make_unique<LongDisplay>(owner.definitionContext())) {}
    bool isVisible() const override { return false; }
};

const qcos::COSInterface* objectOf(const qcos::COSValue* inArgs) {
    const qcos::COSInterface* object = omGetArrayElement(inArgs[0].array(), 0);
    if (object == nullptr) {
        throw foundation::core::except::InternalError(
            "a display method was called without an object");
    }
    return object;
}

// A protected method (obj) that answers a display text from the object and its display state.
class DisplayTextMI : public CommonMI {
public:
    DisplayTextMI(const char* name, const CommonCI& owner) : CommonMI(name, &owner) {
        setSignature(oneInputSignature("unicodeString"));
    }
    int getMemberAccess() const override { return qcos::kAccessProtected; }

    void invoke(const qcos::COSClient* /*client*/, int& nOutArgs, qcos::COSValue* outArgs,
                int /*nInArgs*/, const qcos::COSValue* inArgs) const override {
        const qcos::COSInterface* object = objectOf(inArgs);
        const DisplayState& state = requireDisplayState(object);
        outArgs[0] = qcos::COSValue(qxCreateStringFromUTF16(text(inArgs, object, state)));
        nOutArgs = 1;
    }

private:
    virtual std::u16string text(const qcos::COSValue* inArgs, const qcos::COSInterface* object,
                                const DisplayState& state) const = 0;
};

// getHeader(obj): outside a display the mixin's header; during one the standard header.
class GetHeaderMI final : public DisplayTextMI {
public:
    explicit GetHeaderMI(const CommonCI& owner) : DisplayTextMI("getHeader", owner) {}

private:
    std::u16string text(const qcos::COSValue* inArgs, const qcos::COSInterface* object,
                        const DisplayState& state) const override {
        const int mode = state.inDisplay == 0       ? kMixinHeader
                         : state.hasProperties != 0 ? kHeaderWithProperties
                                                    : kHeaderWithNoProperties;
        return buildHeaderText(definitionContext(), inArgs[0].array(), object, mode);
    }
};

// getFooter(obj): the footer of the running short display that leaves properties out; the
// empty text outside a display and in a long one.
class GetFooterMI final : public DisplayTextMI {
public:
    explicit GetFooterMI(const CommonCI& owner) : DisplayTextMI("getFooter", owner) {}

private:
    std::u16string text(const qcos::COSValue* /*inArgs*/, const qcos::COSInterface* object,
                        const DisplayState& state) const override {
        const int mode = state.inDisplay == 0 || state.mode == kLongDisplay ? kNoFooter
                         : state.shortOmitsProperties != 0                  ? kFooterWithLink
                                                                            : kNoFooter;
        const impl::Instance* instance =
            getImplInstance(qcos::COSInterfacePtr(const_cast<qcos::COSInterface*>(object), 2));
        return buildFooterText(mode, instance, state.arrayName, state.hasProperties != 0);
    }
};

} // namespace

DisplayState* displayStateOf(const qcos::COSInterface* object) {
    return static_cast<DisplayState*>(object->getObjectData(getSystemAttributesClassID()));
}

std::unique_ptr<qcos::COSMethodInfo> createDisplayScalarObjectMI(const CommonCI& owner) {
    return std::make_unique<DisplayScalarObjectMI>(owner);
}

std::unique_ptr<qcos::COSMethodInfo> createLongDisplayMI(const CommonCI& owner) {
    return std::make_unique<LongDisplayMI>(owner);
}

std::unique_ptr<qcos::COSMethodInfo> createGetHeaderMI(const CommonCI& owner) {
    return std::make_unique<GetHeaderMI>(owner);
}

std::unique_ptr<qcos::COSMethodInfo> createGetFooterMI(const CommonCI& owner) {
    return std::make_unique<GetFooterMI>(owner);
}

} // namespace soqcos
