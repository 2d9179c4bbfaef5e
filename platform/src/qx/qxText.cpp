// UTF-8 and UTF-16 conversion for char arrays, by ICU's converters. Ill-formed input becomes
// U+FFFD: in UTF-16 each unpaired surrogate; in UTF-8 each ill-formed sequence as its lead byte
// delimits it (see replaceIllFormedUtf8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <foundation/except.hpp>

#include "qx/qxArrayImpl.hpp"

namespace {

namespace except = foundation::core::except;

constexpr UChar32 kReplacement = 0xFFFD;

// ICU takes lengths as int32_t and refuses a longer source or target: longer texts are
// converted in pieces of at most this many code units.
constexpr std::size_t kPieceLength = std::size_t{1} << 28;

void checkIcu(UErrorCode status, const char* what) {
    if (status == U_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
    }
    if (U_FAILURE(status)) {
        throw except::InternalError(std::string(what) + ": " + u_errorName(status));
    }
}

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes a sequence has by the pattern of its lead byte: 2 for 110xxxxx, 3 for
// 1110xxxx, 4 for 11110xxx, else 1 (an ASCII byte, a continuation byte, or no lead byte).
int sequenceLengthOfLead(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// What replaceIllFormedUtf8 knows of the replacement it wrote last.
struct Utf8ReplacementState {
    const UChar* outputStart = nullptr;
    std::ptrdiff_t lastReplacementEnd = -1; // output position just after it
    int continuationsLeft = 0;              // continuation bytes its lead byte still claims
};

// ICU replaces each maximal ill-formed subpart of UTF-8 (C0 AF is two of them); this text's
// rule is one U+FFFD per sequence as the lead byte delimits it: the lead byte and the
// continuation bytes that follow it, up to the number its bit pattern gives. An overlong form,
// an encoded surrogate, a value above U+10FFFF and a truncated sequence each become one
// U+FFFD. ICU reports the rest of such a sequence as stray continuation bytes right after
// the lead byte's report, with no output between: those are absorbed here.
void U_CALLCONV replaceIllFormedUtf8(const void* context, UConverterToUnicodeArgs* args,
                                     const char* codeUnits, int32_t length,
                                     UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR || length <= 0) {
        return; // reset, close or clone: nothing to replace
    }
    auto* state = static_cast<Utf8ReplacementState*>(const_cast<void*>(context));
    const std::ptrdiff_t position = args->target - state->outputStart;
    const auto first = static_cast<unsigned char>(codeUnits[0]);
    *status = U_ZERO_ERROR;
    if (isContinuationByte(first) && position == state->lastReplacementEnd &&
        length <= state->continuationsLeft) {
        state->continuationsLeft -= length;
        return;
    }
    const UChar replacement = kReplacement;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
    state->lastReplacementEnd = position + 1;
    state->continuationsLeft = std::max(0, sequenceLengthOfLead(first) - length);
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

namespace qx::detail {

std::u16string utf8ToUtf16(const char* text) {
    std::u16string out;
    if (text == nullptr) {
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("UTF-8", &status));
    checkIcu(status, "ucnv_open");
    Utf8ReplacementState state;
    ucnv_setToUCallBack(converter.get(), replaceIllFormedUtf8, &state, nullptr, nullptr, &status);
    checkIcu(status, "ucnv_setToUCallBack");

    // A text never needs more UTF-16 code units than it has bytes: four bytes make at most two
    // units and every replacement stands for at least one byte.
    const std::size_t length = std::char_traits<char>::length(text);
    out.resize(length);
    state.outputStart = reinterpret_cast<const UChar*>(out.data());
    UChar* target = reinterpret_cast<UChar*>(out.data());
    UChar* const targetEnd = target + length;
    const char* source = text;
    const char* const sourceEnd = text + length;
    do {
        const char* const pieceEnd =
            source + std::min(kPieceLength, std::size_t(sourceEnd - source));
        // The output of a piece fits in kPieceLength units plus the replacement of a sequence
        // left open by the previous piece.
        UChar* const targetLimit =
            target + std::min(2 * kPieceLength, std::size_t(targetEnd - target));
        ucnv_toUnicode(converter.get(), &target, targetLimit, &source, pieceEnd, nullptr,
                       static_cast<UBool>(pieceEnd == sourceEnd), &status);
        checkIcu(status, "ucnv_toUnicode");
    } while (source != sourceEnd);
    out.resize(std::size_t(target - reinterpret_cast<UChar*>(out.data())));
    return out;
}

std::string utf16ToUtf8(const char16_t* text, std::size_t length) {
    std::string out;
    std::size_t done = 0;
    while (done < length) {
        std::size_t piece = std::min(kPieceLength, length - done);
        // A surrogate pair is never split between two pieces.
        if (done + piece < length && U16_IS_LEAD(text[done + piece - 1]) &&
            U16_IS_TRAIL(text[done + piece])) {
            --piece;
        }
        const auto* source = reinterpret_cast<const UChar*>(text + done);
        const auto sourceLength = static_cast<int32_t>(piece);
        UErrorCode status = U_ZERO_ERROR;
        int32_t needed = 0;
        u_strToUTF8WithSub(nullptr, 0, &needed, source, sourceLength, kReplacement, nullptr,
                           &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            checkIcu(status, "u_strToUTF8WithSub");
        }
        const std::size_t start = out.size();
        out.resize(start + std::size_t(needed));
        status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out.data() + start, needed, nullptr, source, sourceLength, kReplacement,
                           nullptr, &status);
        if (status != U_STRING_NOT_TERMINATED_WARNING) {
            checkIcu(status, "u_strToUTF8WithSub");
        }
        done += piece;
    }
    return out;
}

} // namespace qx::detail
