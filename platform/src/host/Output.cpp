// The host's command output, its recorders, the hyperlink switch and the command line's display
// of a named value.
#include <host/Output.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>

namespace services::io {

namespace {

OutputRecorder* innermostRecorder = nullptr;
bool hyperlinksEnabled = false;

// The variable the command line is displaying, while it is displayed.
struct DisplayedVariable {
    std::string name;
    const qxArray* value = nullptr;
};
DisplayedVariable* displayedVariable = nullptr;

// Writes the displayed variable's name for the length of one display and puts the outer one back.
class DisplayedVariableScope {
public:
    DisplayedVariableScope(std::string name, const qxArray* value)
        : current_{std::move(name), value}, outer_(displayedVariable) {
        displayedVariable = &current_;
    }
    ~DisplayedVariableScope() { displayedVariable = outer_; }
    DisplayedVariableScope(const DisplayedVariableScope&) = delete;
    DisplayedVariableScope& operator=(const DisplayedVariableScope&) = delete;

private:
    DisplayedVariable current_;
    DisplayedVariable* outer_;
};

bool isSameValue(const qxArray* a, const qxArray* b) {
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr || !qxIsObject(a) || !qxIsObject(b)) {
        return false;
    }
    const qcos::COSInterface* first = qxGetObjectElement(a, 0);
    return first != nullptr && first == qxGetObjectElement(b, 0);
}

std::u16string u16(const std::string& text) { return fl::i18n::to_u16(text); }

std::string numberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Inf" : "-Inf";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string elementText(const qxArray* value, std::size_t i) {
    const double element = qxGetElementAsDouble(value, i);
    if (qxIsLogical(value)) {
        return element != 0.0 ? "true" : "false";
    }
    return numberText(element);
}

std::string sizeAndClass(const qxArray* value) {
    std::string size;
    for (std::size_t d : qxGetDimensions(value)) {
        size += (size.empty() ? "" : "x") + std::to_string(d);
    }
    return "[" + size + " " + qxGetClassName(value) + "]";
}

bool isRow(const qxArray* value) {
    return qxGetNumberOfDimensions(value) == 2 && qxGetM(value) == 1;
}

// Rows of numbers up to this length are written out.
constexpr std::size_t kLongestRowWritten = 8;

} // namespace

OutputStream& OutputStream::operator<<(std::u16string_view text) {
    if (innermostRecorder != nullptr) {
        innermostRecorder->text_.append(text);
    } else {
        const std::string narrow = fl::i18n::to_narrow(std::u16string(text));
        std::fwrite(narrow.data(), 1, narrow.size(), stdout);
    }
    return *this;
}

OutputStream& OutputStream::operator<<(std::string_view text) {
    return *this << std::u16string_view(u16(std::string(text)));
}

void OutputStream::flush() {
    if (innermostRecorder == nullptr) {
        std::fflush(stdout);
    }
}

OutputStream& uout() {
    static OutputStream stream;
    return stream;
}

OutputRecorder::OutputRecorder() : outer_(innermostRecorder) { innermostRecorder = this; }

OutputRecorder::~OutputRecorder() { innermostRecorder = outer_; }

std::string OutputRecorder::utf8() const { return fl::i18n::to_narrow(text_); }

const std::u16string& GetNewline() {
    static const std::u16string newline = u"\n";
    return newline;
}

bool utPrintfIsHot() { return hyperlinksEnabled; }

void setHyperlinksEnabled(bool enabled) { hyperlinksEnabled = enabled; }

std::string ioGetArrayName(const qxArray* array, int level) {
    if (level != 1 || displayedVariable == nullptr ||
        !isSameValue(array, displayedVariable->value)) {
        return {};
    }
    return displayedVariable->name;
}

std::u16string formatValue(const qxArray* value) {
    if (value == nullptr) {
        return u"[]";
    }
    if (qxIsChar(value) && (isRow(value) || qxIsEmpty(value))) {
        const char16_t* chars = qxGetChars(value);
        return u"'" +
               (chars != nullptr ? std::u16string(chars, qxGetNumberOfElements(value))
                                 : std::u16string()) +
               u"'";
    }
    if (qxIsStringArray(value) && qxIsScalar(value)) {
        const std::u16string* text = qxGetStringElement(value, 0);
        return text != nullptr ? u"\"" + *text + u"\"" : u"<missing>";
    }
    if (qxIsObject(value) && qxIsScalar(value)) {
        if (const char* member = omGetEnumerationMemberName(value, 0)) {
            return u16(member);
        }
    }
    if ((qxIsNumeric(value) || qxIsLogical(value)) && !qxIsComplex(value)) {
        const std::size_t n = qxGetNumberOfElements(value);
        if (n == 0 && qxGetNumberOfDimensions(value) == 2 && qxGetM(value) == 0 &&
            qxGetN(value) == 0) {
            return u"[]";
        }
        if (n == 1) {
            return u16(elementText(value, 0));
        }
        if (isRow(value) && n <= kLongestRowWritten) {
            std::string text = "[";
            for (std::size_t i = 0; i < n; ++i) {
                text += (i == 0 ? "" : " ") + elementText(value, i);
            }
            return u16(text + "]");
        }
    }
    return u16(sizeAndClass(value));
}

void displayValue(const std::string& name, const qxArray* value) {
    OutputStream& out = uout();
    out << name << " =" << GetNewline() << GetNewline();
    qcos::COSInterface* object = value != nullptr && qxIsObject(value) && qxIsScalar(value)
                                     ? qxGetObjectElement(value, 0)
                                     : nullptr;
    qcos::COSClass* cls = object != nullptr ? object->getClass() : nullptr;
    if (cls != nullptr && cls->findMethodMember("displayScalarObject") != nullptr) {
        const DisplayedVariableScope scope(name, value);
        const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(value))};
        int nOut = 0;
        qcos::COSValue none[1];
        omCallMethod(cls->getNameID(), "displayScalarObject", cls->getDefinitionContext(), nOut,
                     none, 1, in, false);
        out.flush();
        return;
    }
    out << u"    " << formatValue(value) << GetNewline() << GetNewline();
    out.flush();
}

} // namespace services::io
