// "quarn.system.internal.ConstrainedSet": the allowed texts of a constrained property, and
// "quarn.system.internal.getConstrainedSetType", which says whether such a property holds char
// vectors or strings.
//
//   set = quarn.system.internal.ConstrainedSet({'Fast', 'Slow'});
//   findMatch(set, 'fast', 'Mode')   -> 'Fast'
//   getAllowedValues(set)            -> {'Fast', 'Slow'}
#include "ConstrainedSet.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSDataType.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

namespace {

using authoring::Call;
using authoring::ClassDef;
using authoring::Method;
using authoring::Prop;

constexpr const char* kClassName = "quarn.system.internal.ConstrainedSet";

[[noreturn]] void raise(const char* key, std::vector<resource_core::MessageArgument> args) {
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID("quarnhost:cos", key, std::move(args)));
}

bool isCharRow(const qxArray* a) {
    const std::vector<std::size_t>& dims = qxGetDimensions(a);
    return qxIsChar(a) && dims.size() == 2 && (dims[0] == 1 || (dims[0] == 0 && dims[1] == 0));
}

std::u16string charsOf(const qxArray* a) {
    const char16_t* chars = qxGetChars(a);
    return chars != nullptr ? std::u16string(chars, qxGetNumberOfElements(a)) : std::u16string();
}

// The text of a char row vector or of a string scalar that is not missing.
bool scalarText(const qxArray* a, std::u16string& text) {
    if (a == nullptr) {
        return false;
    }
    if (isCharRow(a)) {
        text = charsOf(a);
        return true;
    }
    if (qxIsStringArray(a) && qxIsScalar(a) && !qxIsStringElementMissing(a, 0)) {
        text = *qxGetStringElement(a, 0);
        return true;
    }
    return false;
}

// The allowed texts as a 1-by-n cell of char row vectors, from a cell of char row vectors or a
// string array without missing elements.
qxArray* toAllowedValues(const qxArray* values) {
    std::vector<std::u16string> texts;
    const std::size_t n = values != nullptr ? qxGetNumberOfElements(values) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::u16string text;
        if (qxIsCell(values) && isCharRow(qxGetCell(values, i))) {
            text = charsOf(qxGetCell(values, i));
        } else if (!qxIsStringArray(values) || qxIsStringElementMissing(values, i)) {
            raise("invalidArgumentType", {std::string("ConstrainedSet"), std::int64_t{1},
                                          std::string("cell array of character vectors")});
        } else {
            text = *qxGetStringElement(values, i);
        }
        texts.push_back(std::move(text));
    }
    matrix::unique_array cell(qxCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateStringFromUTF16(texts[i]));
    }
    return cell.release();
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// ConstrainedSet(values)
void construct(Call& c) {
    matrix::unique_array values(toAllowedValues(c.in(1)));
    c.self()->setPropertyArray("Values", values.get(), c.definitionContext());
}

// The property name findMatch was given (empty when it is not text), for its errors.
std::u16string propertyNameOf(const Call& c) {
    std::u16string name;
    scalarText(c.in(2), name);
    return name;
}

// findMatch(set, value, propertyName): the allowed text that `value` names, as the set writes
// it (exact match first, else the one match ignoring ASCII case). A value that is not text (a
// char row vector or a string scalar), or text that names no allowed value, raises
// "quarnhost:cos:invalidValueForType" with the property name.
void findMatch(Call& c) {
    std::u16string wanted;
    if (!scalarText(c.in(1), wanted)) {
        raise("invalidValueForType", {propertyNameOf(c)});
    }
    matrix::unique_array values(c.self()->getPropertyArray("Values", c.definitionContext()));
    const std::size_t n = values ? qxGetNumberOfElements(values.get()) : 0;
    const qxArray* caseless = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const qxArray* member = qxGetCell(values.get(), i);
        const std::u16string text = charsOf(member);
        if (text == wanted) {
            c.setOut(0, qxDuplicateArray(member));
            return;
        }
        if (caseless == nullptr && equalIgnoringCase(text, wanted)) {
            caseless = member;
        }
    }
    if (caseless == nullptr) {
        raise("invalidValueForType", {propertyNameOf(c)});
    }
    c.setOut(0, qxDuplicateArray(caseless));
}

// getAllowedValues(set): the allowed texts as the set keeps them, a 1-by-n cell of char rows.
void getAllowedValues(Call& c) {
    c.setOut(0, c.self()->getPropertyArray("Values", c.definitionContext()));
}

} // namespace

void getConstrainedSetType(int /*nOut*/, qxArray** out, int nIn, qxArray* const* in) {
    qcos::COSInterface* member =
        nIn > 0 && in[0] != nullptr && qxIsObject(in[0]) ? qxGetObjectElement(in[0], 0) : nullptr;
    const qcos::COSPropInfo* info = qcos::cosiToProp(member);
    if (info == nullptr) {
        raise("notAnObject", {std::string("getConstrainedSetType")});
    }
    const qcos::COSDataType* type = info->getDataType();
    const bool rawScalar = type != nullptr && qcos::isRawScalarType(type->getName());
    const qxArray* value = rawScalar ? nullptr : info->getFactoryDefault().array();
    out[0] =
        qxCreateString(value != nullptr && qxIsStringArray(value) ? "String" : "CharacterVector");
}

void declareConstrainedSet() {
    ClassDef(kClassName)
        .inherits("handle")
        .property(
            Prop("Values").defaultValue(qxCreateCellMatrix(0, 0)).setAccess(qcos::kAccessPrivate))
        .method(Method("ConstrainedSet").in("values").body(construct))
        .method(Method("findMatch")
                    .in("obj")
                    .in("value")
                    .in("propertyName")
                    .out("match")
                    .body(findMatch))
        .method(Method("getAllowedValues").in("obj").out("values").body(getAllowedValues))
        .define();
    registerFunction("quarn.system.internal.getConstrainedSetType", getConstrainedSetType);
}

} // namespace host::framework
