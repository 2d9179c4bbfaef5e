// The type repository and the host's own data types.
#include "Registry.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <velquist/String.hpp>

namespace qcos {

// Keeps one table of data types and of the conversions between them, and implements the host's own
// types as a single class that switches on a kind. Types are counted by reference: the table takes
// one reference per entry and gives it up on replacement or removal, and a type is deleted when
// its count runs out. The table is filled with the built-in names on first use, while
// object-scalar types join it when first asked for by name. COSTypeCache keeps a looked-up pointer
// and compares generations, so replacing or removing a type has to change the generation before
// the old type is released.
void COSDataType::releaseReference() {
    if (--refs_ <= 0) {
        delete this;
    }
}

namespace {

// Callers such as convertValue go on to use the value after their check, with no return in
// between, so hostError must not return here.
[[noreturn]] void invalidValue(const std::string& type) {
    hostError("invalidValueForType", {type});
}

// The host's own types. Values of "double scalar" and "logical scalar" are raw scalars; the
// others are arrays.
class BuiltinType final : public COSDataType {
public:
    enum class Kind {
        Any,
        Double,
        DoubleScalar,
        Logical,
        LogicalScalar,
        Struct,
        StructScalar,
        Char,
        AsciiString,
        String,
        ObjectScalar
    };

    BuiltinType(std::string name, Kind kind, std::string className = {})
        : name_(std::move(name)), kind_(kind), className_(std::move(className)),
          classID_(className_) {}
    // default_ is still null if getDefaultValue never had to make an array; destroying null does
    // nothing.
    ~BuiltinType() override { qxDestroyArray(default_); }

    const char* getCTypeName() const override {
        return raw() ? (kind_ == Kind::DoubleScalar ? "double" : "bool") : "qxArray *";
    }
    const char* getName() const override { return name_.c_str(); }
    COSValue getDefaultValue() override {
        if (kind_ == Kind::DoubleScalar) {
            return COSValue::fromDouble(0.0);
        }
        if (kind_ == Kind::LogicalScalar) {
            return COSValue::fromBool(false);
        }
        // The array is made once, on the first request, and stays owned by the type: later calls
        // hand out the same pointer. A caller must not destroy it, since the destructor does.
        if (default_ == nullptr) {
            default_ = kind_ == Kind::ObjectScalar ? omCreateQCOSEmpty(className_.c_str())
                                                   : qxCreateDoubleMatrix(0, 0);
            qxSetArrayScope(default_, qxSCOPE_PERSISTENT);
        }
        return COSValue(default_);
    }
    bool validate(COSValue value, bool raise) const override {
        // Raw kinds pass without a look at the value, because there is no array behind it and
        // array() would be meaningless. Their range checks happen in convertValue.
        bool ok = raw() || accepts(value.array());
        if (!ok && raise) {
            invalidValue(name_);
        }
        return ok;
    }
    bool isEqual(COSValue a, COSValue b) const override {
        return raw() ? a.bits() == b.bits()
                     : qxAreMatricesEqualNanOptional(a.array(), b.array(), true);
    }
    bool isEqualWithEqualNaNs(COSValue a, COSValue b) const override {
        return raw() ? a.bits() == b.bits()
                     : qxAreMatricesEqualNanOptional(a.array(), b.array(), false);
    }
    // There is no ordering here: 0 means equal and 2 means different, so the result cannot be used
    // to sort.
    int compare(COSValue a, COSValue b) const override { return isEqual(a, b) ? 0 : 2; }
    std::size_t getSizeInBytes(COSValue v) const override {
        return raw() ? 8 : (v.array() ? qxGetNumberOfBytes(v.array()) : 0);
    }
    COSValue copyForSharing(COSValue v) const override {
        return raw() ? v : COSValue(v.array() ? qxCreateSharedCopy(v.array()) : nullptr);
    }
    COSValue prepareForContainment(COSValue v) const override {
        return raw() ? v : COSValue(qcosConvertArrayToInternal(v.array(), 1));
    }
    void destroyValue(COSValue v) const override {
        if (!raw()) {
            qxDestroyArray(v.array());
        }
    }
    void destroyExternalValue(COSValue v) const override { destroyValue(v); }
    bool isScalarValued() const override { return raw(); }
    bool isArrayValued() const override { return !raw(); }
    int getNumNonSingletonDims(COSValue v) const override {
        // A null array counts as 0-by-0, hence 2. Otherwise each dimension other than 1 counts,
        // zero included: 1-by-5 gives 1, 3-by-4 gives 2 and 1-by-1 gives 0.
        if (raw() || v.array() == nullptr) {
            return raw() ? 0 : 2;
        }
        int n = 0;
        for (std::size_t d : qxGetDimensions(v.array())) {
            n += d != 1 ? 1 : 0;
        }
        return n;
    }
    // Turns an array into a value of this type, or raises invalidValueForType. Scalar kinds yield
    // a raw value that needs no release; array kinds yield an array which goes back through
    // releaseConvertedValue.
    COSValue convertValue(COSValue arrayValue) const override {
        const qxArray* a = arrayValue.array();
        switch (kind_) {
        case Kind::DoubleScalar:
            // The null test must come first, as the later tests read the array. Char scalars are
            // refused here, although the Double kind below converts them.
            if (a == nullptr || !qxIsScalar(a) || qxIsComplex(a) || qxIsSparse(a) ||
                !(qxIsNumeric(a) || qxIsLogical(a))) {
                invalidValue(name_);
            }
            return COSValue::fromDouble(qxGetScalar(a));
        case Kind::LogicalScalar: {
            // NaN has no truth value, so it is refused on top of the conditions for a double
            // scalar. Any other number maps by comparison with zero: 3 becomes true and 0 becomes
            // false.
            if (a == nullptr || !qxIsScalar(a) || qxIsComplex(a) || qxIsSparse(a) ||
                !(qxIsNumeric(a) || qxIsLogical(a)) || std::isnan(qxGetScalar(a))) {
                invalidValue(name_);
            }
            return COSValue::fromBool(qxGetScalar(a) != 0.0);
        }
        case Kind::Double:
            // Only numeric, logical and char arrays of another class are converted. A double
            // array, a null or, say, a struct leaves the switch, and the validation below shares
            // the first and raises for the others.
            if (a != nullptr && !qxIsA(a, "double") &&
                (qxIsNumeric(a) || qxIsLogical(a) || qxIsChar(a))) {
                return COSValue(qxMustBe(a, qxDOUBLE_CLASS));
            }
            break;
        case Kind::Logical:
            if (a != nullptr && !qxIsLogical(a)) {
                return COSValue(qxMustBe(a, qxLOGICAL_CLASS));
            }
            break;
        default:
            break;
        }
        // Raises unless the kind accepts the array as it is. Null gets past this line only for the
        // Any kind, which is why the copy below still tests for it.
        validate(arrayValue, true);
        return COSValue(a != nullptr ? qxCreateSharedCopy(a) : nullptr);
    }
    void releaseConvertedValue(COSValue converted) const override { destroyValue(converted); }

private:
    bool raw() const { return kind_ == Kind::DoubleScalar || kind_ == Kind::LogicalScalar; }
    bool accepts(const qxArray* a) const {
        // Null is ruled out here once, so the cases below can read the array freely.
        if (a == nullptr) {
            return kind_ == Kind::Any;
        }
        switch (kind_) {
        case Kind::Any:
            return true;
        case Kind::Double:
            return qxIsA(a, "double");
        case Kind::Logical:
            return qxIsLogical(a);
        case Kind::Struct:
            return qxIsStruct(a);
        case Kind::StructScalar:
            return qxIsStruct(a) && qxIsScalar(a);
        case Kind::Char:
            return qxIsChar(a);
        case Kind::AsciiString: {
            // More than one row is refused, but an empty 0-by-0 char array passes: it has no rows
            // and the loop finds nothing to reject. Code 127 is the last one accepted, 128 the
            // first refused.
            if (!qxIsChar(a) || qxGetM(a) > 1) {
                return false;
            }
            const char16_t* c = qxGetChars(a);
            for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
                if (c[i] > 127) {
                    return false;
                }
            }
            return true;
        }
        case Kind::String:
            return qxIsStringArray(a);
        case Kind::ObjectScalar:
            // The order matters: objectIsA looks at element 0 only, so the array must already be
            // known to be an object array with exactly one element.
            return qxIsObject(a) && qxIsScalar(a) && objectIsA(a);
        default:
            return false;
        }
    }

    // The object's class is, or derives from, the type's class (the common case, decided on the
    // name ID interned once with the type); anything else is decided by qxIsA.
    bool objectIsA(const qxArray* a) const {
        const COSInterface* object = qxGetObjectElement(a, 0);
        const COSClass* cls = object != nullptr ? object->getClass() : nullptr;
        if (cls != nullptr && cls->isA(classID_)) {
            return true;
        }
        return qxIsA(a, className_.c_str());
    }

public:
    // The class of an object-scalar type when it is an enumeration class, else null.
    const COSClass* enumerationClass() const {
        if (kind_ != Kind::ObjectScalar) {
            return nullptr;
        }
        // The class is looked up at each call and not kept in the type, so the answer follows what
        // the class registry holds at that moment.
        const COSClass* cls = COSClass::getClassInterface(classID_);
        return cls != nullptr && cls->isEnumeration() ? cls : nullptr;
    }

private:
    std::string name_;
    Kind kind_;
    std::string className_;
    // Initialized from className_, not from the constructor's argument, which has been moved from
    // by then. It must therefore stay declared after className_.
    COSNameID classID_;
    qxArray* default_ = nullptr;
};

struct TypeTable {
    std::map<std::string, COSDataType*, std::less<>> types; // each holds the repository's reference
    // Changes whenever a type is added, replaced or removed: a type resolved before is then
    // looked up anew.
    std::uint64_t generation = 1;
    std::map<std::pair<std::string, std::string>, COSTypeConversion*> conversions;
};

TypeTable& table() {
    static TypeTable* t = [] {
        // Allocated and never deleted, so the table and its types remain usable while other static
        // objects are being destroyed at exit.
        auto* tt = new TypeTable();
        using K = BuiltinType::Kind;
        const std::pair<const char*, K> builtins[] = {
            {"any", K::Any},
            {"double", K::Double},
            {"double scalar", K::DoubleScalar},
            {"logical", K::Logical},
            {"logical scalar", K::LogicalScalar},
            {"struct", K::Struct},
            {"struct scalar", K::StructScalar},
            {"char", K::Char},
            {"asciiString", K::AsciiString},
            {"string", K::String},
        };
        for (const auto& [name, kind] : builtins) {
            auto* type = new BuiltinType(name, kind);
            // This is the table's own reference, the one that addGlobalType or removeGlobalType
            // later releases.
            type->getReference();
            tt->types[name] = type;
        }
        return tt;
    }();
    return *t;
}

} // namespace

// Null means that the rule does not apply: the type is no enumeration, or the value is not scalar
// text. Text that names no member raises an error instead, so a caller can treat null as "handle
// the value as usual".
qxArray* enumerationMemberFromText(const COSDataType* type, COSValue value,
                                   const char* propertyName) {
    const auto* builtin = dynamic_cast<const BuiltinType*>(type);
    const COSClass* cls = builtin != nullptr ? builtin->enumerationClass() : nullptr;
    // array() is read only once the type is known to be an object-scalar enumeration, since values
    // of other types may be raw scalars.
    const qxArray* a = cls != nullptr ? value.array() : nullptr;
    if (a == nullptr || !Velquist::String::isScalarText(a, false, false)) {
        return nullptr;
    }
    // isScalarText has already excluded missing strings and string arrays that are not scalar, the
    // cases in which scalarText would throw.
    const std::string text = qxIsStringArray(a)
                                 ? fl::i18n::to_narrow(Velquist::String::scalarText(a))
                                 : qxArrayToUTF8(a);
    for (const std::string& member : omGetEnumerationMemberNames(cls->getFullName().c_str())) {
        if (member == text) {
            return omGetEnumerationMember(cls->getFullName().c_str(), member.c_str());
        }
    }
    hostError("invalidValueForType", {std::string(propertyName != nullptr ? propertyName : "")});
}

COSDataType* COSTypeRepository::getType(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    TypeTable& t = table();
    auto it = t.types.find(std::string_view(name));
    if (it != t.types.end()) {
        return it->second;
    }
    // "<class> scalar" for a known class: made on first request.
    const std::string n(name);
    const std::string suffix = " scalar";
    // The length must exceed the suffix, so " scalar" alone, with no class name before it, is not
    // taken. For "pkg.Point scalar", 16 characters less 7 leave the class name "pkg.Point".
    if (n.size() > suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        std::string cls = n.substr(0, n.size() - suffix.size());
        if (registry().sources.count(COSNameID(cls)) != 0 ||
            registry().classes.count(COSNameID(cls)) != 0) {
            auto* type = new BuiltinType(n, BuiltinType::Kind::ObjectScalar, cls);
            type->getReference();
            // The generation is left alone: no pointer handed out before becomes stale, and
            // COSTypeCache does not hold on to failed lookups.
            t.types[n] = type;
            return type;
        }
    }
    return nullptr;
}

void COSTypeRepository::addGlobalType(COSDataType* type) {
    TypeTable& t = table();
    // The reference is taken before the old entry is released, so registering the same type object
    // again cannot delete it in between.
    type->getReference();
    ++t.generation;
    auto it = t.types.find(std::string_view(type->getName()));
    if (it != t.types.end()) {
        COSDataType* old = it->second;
        it->second = type;
        old->releaseReference();
        return;
    }
    t.types[type->getName()] = type;
}

void COSTypeRepository::removeGlobalType(const COSNameID& name) {
    TypeTable& t = table();
    auto it = t.types.find(name.str());
    if (it == t.types.end()) {
        return;
    }
    ++t.generation;
    COSDataType* type = it->second;
    t.types.erase(it); // erased first: the type's destructor may look its own name up
    type->releaseReference();
}

std::uint64_t COSTypeRepository::generation() { return table().generation; }

COSDataType* COSTypeCache::get(const char* name) const {
    const std::uint64_t generation = COSTypeRepository::generation();
    // The name is not part of the test, so one cache object must be used with one name only. With
    // a second name it would return the first name's type until the generation changes.
    if (generation_ != generation) {
        type_ = COSTypeRepository::getType(name);
        // Generations start at 1 and grow, so 0 matches none of them: a failed lookup is repeated
        // on the next call and finds a type registered in the meantime.
        generation_ = type_ != nullptr ? generation : 0;
    }
    return type_;
}

// The table takes ownership of the conversion. Keys are ordered pairs, so a conversion from one
// type to another says nothing about the way back.
void COSTypeRepository::addConversion(const char* from, const char* to,
                                      COSTypeConversion* conversion) {
    TypeTable& t = table();
    auto key = std::make_pair(std::string(from), std::string(to));
    auto it = t.conversions.find(key);
    if (it != t.conversions.end()) {
        // A pointer to the replaced conversion obtained earlier from getConversion must not be
        // used after this.
        delete it->second;
        it->second = conversion;
        return;
    }
    t.conversions[key] = conversion;
}

COSTypeConversion* COSTypeRepository::getConversion(const char* from, const char* to) {
    TypeTable& t = table();
    auto it = t.conversions.find({from, to});
    return it != t.conversions.end() ? it->second : nullptr;
}

// Unlike removeGlobalType, this destroys nothing: ownership passes to the caller, and null means
// there was no such conversion.
COSTypeConversion* COSTypeRepository::removeConversion(const char* from, const char* to) {
    TypeTable& t = table();
    auto it = t.conversions.find({from, to});
    if (it == t.conversions.end()) {
        return nullptr;
    }
    COSTypeConversion* c = it->second;
    t.conversions.erase(it);
    return c;
}

} // namespace qcos
