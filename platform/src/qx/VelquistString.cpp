// The string-array view, built on the string-array functions of the array library.
#include <velquist/String.hpp>

#include <foundation/except.hpp>

namespace Velquist {

namespace {

bool isStringScalar(const qxArray* a) { return qxIsStringArray(a) && qxIsScalar(a); }

} // namespace

bool String::isString(const qxArray* a) { return qxIsStringArray(a); }

bool String::isMissingScalar(const qxArray* a) {
    return isStringScalar(a) && qxIsStringElementMissing(a, 0);
}

std::u16string String::scalarText(const qxArray* a) {
    const std::u16string* text = isStringScalar(a) ? qxGetStringElement(a, 0) : nullptr;
    if (text == nullptr) {
        throw foundation::core::except::InternalError(
            "Velquist::String::scalarText: not a string scalar with a value");
    }
    return *text;
}

} // namespace Velquist
