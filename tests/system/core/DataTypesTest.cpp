// The data types PositiveInteger and NonnegativeInteger and the conversion from "any".
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSDataType.hpp>

#include "core/DataTypes.hpp"

namespace {

// Checks the two bounded integer types through validation, defaults, comparison, sharing and
// containment, and the conversion that starts from "any". The tests fetch the registered type
// object by name and hand it arrays held by matrix::unique_array, so whatever a call gives back
// has to be destroyed by the matching call of the type or by such a holder. Some tests change
// state of the whole host, its equality functions or its dispatcher; guard objects restore that
// state in their destructors, even when an assertion leaves the test early.
struct ValueCase {
    const char* what;
    // Makes a new array on each call and leaves it to the caller to destroy. No array exists while
    // the static table is being initialised, only the function that will make it.
    std::function<qxArray*()> make;
    bool positive;    // accepted by PositiveInteger
    bool nonnegative; // accepted by NonnegativeInteger
};

qxArray* int8Scalar(std::int8_t v) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxINT8_CLASS);
    *static_cast<std::int8_t*>(qxGetData(a)) = v;
    return a;
}

// The value is 2+1i. Its real part alone would satisfy both bounds, so a rejection must come from
// the array being complex.
qxArray* complexTwo() {
    qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    qxGetPr(a)[0] = 2;
    qxGetPi(a)[0] = 1;
    return a;
}

// The rows sit on the edges of the accepted range: 2147483647 is the largest 32-bit signed integer
// and passes, one more fails. Only 0 separates the two types. Logical true is rejected although it
// stands for 1, so the class of the array counts as well as its value.
const ValueCase kCases[] = {
    {"1", [] { return qxCreateDoubleScalar(1); }, true, true},
    {"2147483647", [] { return qxCreateDoubleScalar(2147483647.0); }, true, true},
    {"int8 3", [] { return int8Scalar(3); }, true, true},
    {"0", [] { return qxCreateDoubleScalar(0); }, false, true},
    {"1.5", [] { return qxCreateDoubleScalar(1.5); }, false, false},
    {"-1", [] { return qxCreateDoubleScalar(-1); }, false, false},
    {"2147483648", [] { return qxCreateDoubleScalar(2147483648.0); }, false, false},
    {"NaN", [] { return qxCreateDoubleScalar(std::nan("")); }, false, false},
    {"Inf", [] { return qxCreateDoubleScalar(std::numeric_limits<double>::infinity()); }, false,
     false},
    {"complex 2", complexTwo, false, false},
    {"1-by-2", [] { return qxCreateDoubleMatrix(1, 2); }, false, false},
    {"logical true", [] { return qxCreateLogicalScalar(true); }, false, false},
    {"char", [] { return qxCreateString("1"); }, false, false},
};

// The repository keeps the type, so callers do not delete the result. ASSERT_NE needs a function
// returning void; here a missing type is recorded as a failure under its name and the pointer is
// returned as it is.
qcos::COSDataType* type(const char* name) {
    qcos::COSDataType* t = qcos::COSTypeRepository::getType(name);
    EXPECT_NE(t, nullptr) << name;
    return t;
}

TEST(DataTypes, AcceptAndRejectAsTheirBounds) {
    for (const ValueCase& c : kCases) {
        matrix::unique_array v(c.make());
        // With false as second argument, validate answers with a bool; the raising form is tested
        // separately below.
        EXPECT_EQ(type("PositiveInteger")->validate(v.get(), false), c.positive) << c.what;
        EXPECT_EQ(type("NonnegativeInteger")->validate(v.get(), false), c.nonnegative) << c.what;
    }
}

TEST(DataTypes, RaisingValidationNamesTheBound) {
    namespace except = foundation::core::except;
    // -1 lies below both bounds, so one value makes both types raise, and only the bound carried
    // by the message tells them apart.
    matrix::unique_array minusOne(qxCreateDoubleScalar(-1));
    // The first pair spells out its type because a nested braced list gives auto nothing to deduce
    // from. The bound is a std::int64_t so that it matches the type asked for from the message
    // argument.
    for (auto [name, bound] :
         {std::pair<const char*, std::int64_t>{"PositiveInteger", 1}, {"NonnegativeInteger", 0}}) {
        try {
            type(name)->validate(minusOne.get(), true);
            // Reached only when validate returns normally; without it a type that accepts -1 would
            // pass the test silently.
            ADD_FAILURE() << name << " accepted -1";
        } catch (const except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageID().catalog, "QUARN:system");
            EXPECT_EQ(e.getMessageID().key, "mustBeLowerBoundedIntInput");
            // Stops the test before the next line indexes an empty argument list.
            ASSERT_EQ(e.getMessageID().arguments.size(), 1u);
            EXPECT_EQ(vqboost::get<std::int64_t>(e.getMessageID().arguments[0]), bound) << name;
        }
    }
}

// The default is the lower bound itself, 1 or 0, as a double. Both calls must give the same
// pointer, so the caller only borrows the array: destroying it would leave later callers with a
// dangling default.
TEST(DataTypes, DefaultIsTheBoundAndTheSameArrayEachTime) {
    qcos::COSDataType* positive = type("PositiveInteger");
    const qxArray* first = positive->getDefaultValue().array();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(positive->getDefaultValue().array(), first);
    EXPECT_TRUE(qxIsA(first, "double"));
    EXPECT_EQ(qxGetScalar(first), 1.0);
    EXPECT_EQ(qxGetArrayScope(first), qxSCOPE_PERSISTENT);
    EXPECT_EQ(qxGetScalar(type("NonnegativeInteger")->getDefaultValue().array()), 0.0);
}

TEST(DataTypes, ConstantAnswersAndValueOperations) {
    qcos::COSDataType* t = type("PositiveInteger");
    EXPECT_STREQ(t->getCTypeName(), "qxArray *");
    EXPECT_STREQ(t->getName(), "PositiveInteger");
    EXPECT_STREQ(t->getDescription(), "System object type");
    EXPECT_EQ(t->getKindCode(), 7);
    EXPECT_STREQ(t->getText1(), "");
    matrix::unique_array two(qxCreateDoubleScalar(2));
    matrix::unique_array alsoTwo(qxCreateDoubleScalar(2));
    matrix::unique_array nan(qxCreateDoubleScalar(std::nan("")));
    EXPECT_TRUE(t->isEqual(two.get(), alsoTwo.get()));
    EXPECT_EQ(t->compare(two.get(), alsoTwo.get()), 0);
    // The result is not an ordering: 0 means equal and 2 means not equal, also for a pair such as
    // 2 and NaN.
    EXPECT_EQ(t->compare(two.get(), nan.get()), 2);
    EXPECT_FALSE(t->isEqual(nan.get(), nan.get()));
    EXPECT_TRUE(t->isEqualWithEqualNaNs(nan.get(), nan.get()));
    matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    EXPECT_TRUE(t->isEqual(qcos::COSValue(), empty.get())) << "null counts as a 0-by-0 double";
    // One double element takes 8 bytes; a null value counts as no bytes at all.
    EXPECT_EQ(t->getSizeInBytes(two.get()), 8u);
    EXPECT_EQ(t->getSizeInBytes(qcos::COSValue()), 0u);
    // Null is treated as 0-by-0, where both dimensions differ from 1, hence 2. The 1-by-3 row
    // below has one such dimension.
    EXPECT_EQ(t->getNumNonSingletonDims(qcos::COSValue()), 2);
    matrix::unique_array row(qxCreateDoubleMatrix(1, 3));
    EXPECT_EQ(t->getNumNonSingletonDims(row.get()), 1);
    EXPECT_TRUE(t->copyForSharing(qcos::COSValue()).isNull());
    // The original stays with its holder, and the shared copy is a separate value that has to be
    // given to destroyValue.
    qcos::COSValue shared = t->copyForSharing(two.get());
    EXPECT_FALSE(qxIsOnArrayList(shared.array()));
    t->destroyValue(shared);
    // Containment turns the copy into internal form, so it is paired with destroyExternalValue,
    // not with destroyValue as above.
    qcos::COSValue contained = t->prepareForContainment(two.get());
    EXPECT_TRUE(qxIsInternalForm(contained.array()));
    t->destroyExternalValue(contained);
}

TEST(DataTypes, ConversionFromAnyGivesEmptyDefaults) {
    // The class must exist before the loop asks for an empty array of it.
    host::authoring::ClassDef("coretest.types.Thing").inherits("handle").define();
    struct Case {
        const char* target;
        const char* className;
    };
    // Target and resulting class differ only for PositiveInteger: it is a data type and not a
    // class, and its values are doubles.
    for (const Case& c :
         {Case{"struct", "struct"}, Case{"coretest.types.Thing", "coretest.types.Thing"},
          Case{"PositiveInteger", "double"}, Case{"int8", "int8"}, Case{"cell", "cell"}}) {
        soqcos::SysObjAnyMC conversion(c.target);
        // convert hands over a new array here, which the holder destroys at the end of the
        // iteration.
        matrix::unique_array v(conversion.convert(qcos::COSValue()).array());
        ASSERT_NE(v, nullptr) << c.target;
        EXPECT_EQ(qxGetClassName(v.get()), c.className) << c.target;
        EXPECT_TRUE(qxIsEmpty(v.get())) << c.target;
        // Unlike convert, copy does not turn null into an empty array; null stays null.
        EXPECT_EQ(conversion.copy(qcos::COSValue()).array(), nullptr);
    }
    // A value that is present keeps its content: 3 goes in and 3 comes out, with no empty default
    // put in its place.
    soqcos::SysObjAnyMC conversion("PositiveInteger");
    matrix::unique_array three(qxCreateDoubleScalar(3));
    matrix::unique_array converted(conversion.convert(three.get()).array());
    EXPECT_EQ(qxGetScalar(converted.get()), 3.0);
    EXPECT_NE(qcos::COSTypeRepository::getConversion("any", "PositiveInteger"), nullptr);
    EXPECT_NE(qcos::COSTypeRepository::getConversion("any", "NonnegativeInteger"), nullptr);
}

// Replaces the host's "isequal" and "isequalwithequalnans" for one test; the host's own
// behaviour (equality of the two arrays) is put back afterwards.
class ReplacedEqualityFunctions {
public:
    // Both names get the same function, so every comparison of the type meets the replacement,
    // whichever of the two it calls.
    explicit ReplacedEqualityFunctions(const host::HostFunction& f) {
        host::registerFunction("isequal", f);
        host::registerFunction("isequalwithequalnans", f);
    }
    ~ReplacedEqualityFunctions() {
        // With nanUnequal true the function is "isequal", where NaN differs from NaN; with false
        // it is "isequalwithequalnans". The flag is captured by value because the registered
        // function outlives the loop.
        for (bool nanUnequal : {true, false}) {
            host::registerFunction(nanUnequal ? "isequal" : "isequalwithequalnans",
                                   [nanUnequal](int, qxArray** out, int, qxArray* const* in) {
                                       out[0] = qxCreateLogicalScalar(
                                           qxAreMatricesEqualNanOptional(in[0], in[1], nanUnequal));
                                   });
        }
    }
    // A copy would restore the host's functions when it ended, while the first guard's test was
    // still running.
    ReplacedEqualityFunctions(const ReplacedEqualityFunctions&) = delete;
    ReplacedEqualityFunctions& operator=(const ReplacedEqualityFunctions&) = delete;
};

// Switches the host's function dispatcher off for one test.
class DispatcherOff {
public:
    DispatcherOff() { host::setDispatcherAvailable(false); }
    // Switches the dispatcher on without looking at its earlier state, so these guards must not be
    // nested: the inner one would end the effect of the outer one.
    ~DispatcherOff() { host::setDispatcherAvailable(true); }
    DispatcherOff(const DispatcherOff&) = delete;
    DispatcherOff& operator=(const DispatcherOff&) = delete;
};

TEST(DataTypes, EqualityDecidesOnTheHostFunctionsAnswer) {
    struct Case {
        const char* what;
        std::function<qxArray*()> answer; // null: the function raises
        bool equal;
    };
    // A numeric answer is read as an int and compared with zero: 0.5 becomes 0 and means unequal,
    // while 3e9, -3e9 and Inf, which no int can hold, mean equal. NaN, an empty answer and a
    // raised error all mean unequal.
    const Case cases[] = {
        {"logical true", [] { return qxCreateLogicalScalar(true); }, true},
        {"logical false", [] { return qxCreateLogicalScalar(false); }, false},
        {"double 1", [] { return qxCreateDoubleScalar(1); }, true},
        {"double 0", [] { return qxCreateDoubleScalar(0); }, false},
        {"double 0.5 (truncates to 0)", [] { return qxCreateDoubleScalar(0.5); }, false},
        {"double 3e9 (beyond int)", [] { return qxCreateDoubleScalar(3e9); }, true},
        {"double -3e9 (beyond int)", [] { return qxCreateDoubleScalar(-3e9); }, true},
        {"Inf", [] { return qxCreateDoubleScalar(std::numeric_limits<double>::infinity()); }, true},
        {"NaN", [] { return qxCreateDoubleScalar(std::nan("")); }, false},
        {"empty", [] { return qxCreateDoubleMatrix(0, 0); }, false},
        {"an error of the call", nullptr, false},
    };
    qcos::COSDataType* t = type("PositiveInteger");
    matrix::unique_array two(qxCreateDoubleScalar(2));
    matrix::unique_array three(qxCreateDoubleScalar(3));
    for (const Case& c : cases) {
        // The guard lives for one iteration only, so the reference to c inside the function stays
        // valid for as long as the function is registered.
        const ReplacedEqualityFunctions replaced([&c](int, qxArray** out, int, qxArray* const*) {
            if (!c.answer) {
                // The error must not escape from the comparison; the type turns it into the answer
                // "not equal".
                throw foundation::core::except::InternalError("isequal failed");
            }
            out[0] = c.answer();
        });
        // Counted after the operands were made. Each of the three comparisons below receives an
        // answer array, so an unchanged count shows that all three were destroyed.
        const std::int64_t before = qxLiveArrayCount();
        // The answer decides, whatever the operands: 2 and 3 differ, 2 and 2 do not.
        EXPECT_EQ(t->isEqual(two.get(), three.get()), c.equal) << c.what;
        EXPECT_EQ(t->isEqualWithEqualNaNs(two.get(), two.get()), c.equal) << c.what;
        EXPECT_EQ(t->compare(two.get(), three.get()), c.equal ? 0 : 2) << c.what;
        EXPECT_EQ(qxLiveArrayCount(), before) << c.what << ": the answer is destroyed";
    }
}

TEST(DataTypes, WithoutTheDispatcherTheArraysAreComparedDirectly) {
    // A host function that would always answer "equal" is not asked.
    const ReplacedEqualityFunctions replaced(
        [](int, qxArray** out, int, qxArray* const*) { out[0] = qxCreateLogicalScalar(true); });
    // Declared after the replacement and therefore destroyed before it, so the dispatcher is on
    // again when the equality functions are put back.
    const DispatcherOff off;
    qcos::COSDataType* t = type("PositiveInteger");
    matrix::unique_array two(qxCreateDoubleScalar(2));
    matrix::unique_array alsoTwo(qxCreateDoubleScalar(2));
    matrix::unique_array three(qxCreateDoubleScalar(3));
    matrix::unique_array nan(qxCreateDoubleScalar(std::nan("")));
    EXPECT_TRUE(t->isEqual(two.get(), alsoTwo.get()));
    // This is the deciding check: the replaced function would call 2 and 3 equal, so false can
    // only come from a direct comparison.
    EXPECT_FALSE(t->isEqual(two.get(), three.get()));
    EXPECT_FALSE(t->isEqual(nan.get(), nan.get()));
    EXPECT_TRUE(t->isEqualWithEqualNaNs(nan.get(), nan.get()));
    EXPECT_FALSE(t->isEqualWithEqualNaNs(two.get(), three.get()));
}

TEST(DataTypes, ConversionFromAnyWithoutTheDispatcherGivesAnEmptyDouble) {
    const DispatcherOff off;
    // With the dispatcher on, int8 and struct give empty arrays of their own class, as tested
    // above; without it every target here falls back to a 0-by-0 double.
    for (const char* target : {"int8", "struct", "function_handle", "PositiveInteger"}) {
        soqcos::SysObjAnyMC conversion(target);
        matrix::unique_array v(conversion.convert(qcos::COSValue()).array());
        ASSERT_NE(v, nullptr) << target;
        EXPECT_EQ(qxGetClassName(v.get()), std::string("double")) << target;
        EXPECT_EQ(qxGetM(v.get()), 0u) << target;
        EXPECT_EQ(qxGetN(v.get()), 0u) << target;
    }
}

// The dispatcher is on here, yet this target still gives the fallback, unlike the struct and int8
// targets.
TEST(DataTypes, ConversionFromAnyToAFunctionHandleGivesAnEmptyDouble) {
    soqcos::SysObjAnyMC conversion("function_handle");
    matrix::unique_array v(conversion.convert(qcos::COSValue()).array());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(qxGetClassName(v.get()), std::string("double"));
    EXPECT_EQ(qxGetM(v.get()), 0u);
    EXPECT_EQ(qxGetN(v.get()), 0u);
}

TEST(DataTypes, DestroyingAnExternalValueConvertsItBackFirst) {
    matrix::unique_array own(qxCreateDoubleScalar(4));
    qxConvertToInternalInPlace(own.get());
    soqcos::convertBackToExternalForm(own.get());
    EXPECT_FALSE(qxIsInternalForm(own.get())) << "an array of its own goes back to external form";

    matrix::unique_array shared(qxCreateDoubleScalar(5));
    qxConvertToInternalInPlace(shared.get());
    // The second array must stay alive during the next steps, since it is what makes the first one
    // count as shared.
    matrix::unique_array sharer(qxCreateSharedCopy(shared.get()));
    ASSERT_TRUE(qxIsShared(shared.get()));
    soqcos::convertBackToExternalForm(shared.get());
    EXPECT_TRUE(qxIsInternalForm(shared.get())) << "a shared array is left as it is";

    // Null is accepted and does nothing.
    soqcos::convertBackToExternalForm(nullptr);

    qcos::COSDataType* t = type("PositiveInteger");
    // The count includes own, which its holder keeps; only the contained value may come and go
    // before the count is taken again.
    const std::int64_t before = qxLiveArrayCount();
    qcos::COSValue contained = t->prepareForContainment(own.get());
    ASSERT_TRUE(qxIsInternalForm(contained.array()));
    t->destroyExternalValue(contained);
    EXPECT_EQ(qxLiveArrayCount(), before);
    t->destroyExternalValue(qcos::COSValue());
}

TEST(DataTypes, AnUnregisteredTypeTakesItsConversionAlong) {
    // The constructor alone registers the conversion from "any": the next check runs before the
    // type itself is registered.
    auto* t = new soqcos::SysObjLowerBoundedIntegerValueDataType("coretest.types.Bounded", 5);
    EXPECT_NE(qcos::COSTypeRepository::getConversion("any", "coretest.types.Bounded"), nullptr);
    soqcos::registerGlobalType(t);
    EXPECT_EQ(qcos::COSTypeRepository::getType("coretest.types.Bounded"), t);
    // Removing the type must remove its conversion too. The pointer t is not used after this line.
    qcos::COSTypeRepository::removeGlobalType(qcos::COSNameID("coretest.types.Bounded"));
    EXPECT_EQ(qcos::COSTypeRepository::getConversion("any", "coretest.types.Bounded"), nullptr);
}

} // namespace
