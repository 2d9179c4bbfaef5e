// The string-array view, built on the string-array functions of the array library.
#include <velquist/String.hpp>

#include <vector>

#include <foundation/except.hpp>

namespace Velquist {

namespace {

bool isStringScalar(const qxArray* a) { return qxIsStringArray(a) && qxIsScalar(a); }

// A 1-by-n char row (n may be 0) or the 0-by-0 char array; more dimensions never qualify.
bool isCharRowOrEmpty(const qxArray* a) {
    const std::vector<std::size_t>& dims = qxGetDimensions(a);
    return dims.size() == 2 && (dims[0] == 1 || (dims[0] == 0 && dims[1] == 0));
}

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

bool String::isScalarText(const qxArray* a, bool allowMissing, bool allowCharOfAnyShape) {
    if (a == nullptr) {
        return false;
    }
    if (qxGetClassID(a) == qxCHAR_CLASS) {
        return allowCharOfAnyShape || isCharRowOrEmpty(a);
    }
    return isStringScalar(a) && (allowMissing || !qxIsStringElementMissing(a, 0));
}

} // namespace Velquist
