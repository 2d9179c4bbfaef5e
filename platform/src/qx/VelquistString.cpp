// The string-array view, built on the string-array functions of the array library.
#include <velquist/String.hpp>

#include <vector>

#include <foundation/except.hpp>

namespace Velquist {

namespace {

// Answers questions about text held in either of two forms, string arrays and char arrays, and
// converts string arrays to cells of char arrays. The two shape tests at the top define what
// counts as one piece of text, and the public methods combine them with class and missing-value
// checks. Code that wants the text itself should ask isScalarText first, because scalarText throws
// when there is no value.
bool isStringScalar(const qxArray* a) { return qxIsStringArray(a) && qxIsScalar(a); }

// A 1-by-n char row (n may be 0) or the 0-by-0 char array; more dimensions never qualify.
bool isCharRowOrEmpty(const qxArray* a) {
    const std::vector<std::size_t>& dims = qxGetDimensions(a);
    return dims.size() == 2 && (dims[0] == 1 || (dims[0] == 0 && dims[1] == 0));
}

} // namespace

bool String::isString(const qxArray* a) { return qxIsStringArray(a); }

bool String::isCharRow(const qxArray* a) {
    return a != nullptr && qxGetClassID(a) == qxCHAR_CLASS && isCharRowOrEmpty(a);
}

bool String::isMissingScalar(const qxArray* a) {
    // The scalar test guards the element access: an empty string array has no element 0.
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
        // The two flags are independent: allowCharOfAnyShape matters only for char arrays,
        // allowMissing only for string scalars.
        return allowCharOfAnyShape || isCharRowOrEmpty(a);
    }
    return isStringScalar(a) && (allowMissing || !qxIsStringElementMissing(a, 0));
}

String::TextDispatch::Kind String::TextDispatch::kindOf(const qxArray* a) {
    if (a == nullptr) {
        throw NotText();
    }
    if (qxIsStringArray(a)) {
        return Kind::StringArray;
    }
    if (qxGetClassID(a) == qxCHAR_CLASS && isCharRowOrEmpty(a)) {
        return Kind::CharRow;
    }
    // A cell is accepted by its class alone; its elements are not examined here.
    if (qxGetClassID(a) == qxCELL_CLASS) {
        return Kind::Cell;
    }
    throw NotText();
}

qxArray* String::convertStringsToChars(const qxArray* strings) {
    if (!qxIsStringArray(strings)) {
        throw foundation::core::except::InternalError(
            "Velquist::String::convertStringsToChars: not a string array");
    }
    const std::vector<std::size_t>& dims = qxGetDimensions(strings);
    const std::size_t count = qxGetNumberOfElements(strings);
    const std::size_t rows = dims.empty() ? 0 : dims[0];
    // More than two dimensions fold into the columns: the cell keeps the elements' order.
    matrix::unique_array cells(qxCreateCellMatrix(rows, rows == 0 ? 0 : count / rows));
    for (std::size_t i = 0; i < qxGetNumberOfElements(strings); ++i) {
        const std::u16string* text = qxGetStringElement(strings, i);
        // An element without text becomes an empty char array, so missing and empty strings look
        // the same in the result.
        qxSetCell(cells.get(), i, qxCreateStringFromUTF16(text != nullptr ? *text : u""));
    }
    return cells.release();
}

} // namespace Velquist
