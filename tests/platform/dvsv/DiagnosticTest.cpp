// Tests of block-diagram diagnostics: creation, concatenation, throwing, and host calls that
// return a diagnostic instead of throwing.
#include <dvsv/Diagnostic.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <sysobj/ErrorHandling.hpp>

namespace {

namespace except = foundation::core::except;
using resource_core::BaseMsgID;
using resource_core::CatalogMessage;

// Checks how block-diagram diagnostics are built, joined, thrown and returned by host calls. The
// plain tests make diagnostics from message IDs or exceptions and compare the messages that come
// out again. A fixture registers host functions under test names, calls them through
// dvsvFEVAL_NoThrow and confirms that no array stays alive. A null diagnostic stands for success
// or for an empty chain. Concatenating and throwing take over the diagnostics passed in, so the
// tests hand over raw or released pointers there and keep a unique_ptr elsewhere.
std::vector<std::string> idsOf(const std::vector<BaseMsgID>& messages) {
    std::vector<std::string> ids;
    for (const BaseMsgID& m : messages) {
        ids.push_back(m.id());
    }
    return ids;
}

// Throws `d` and returns the message IDs of the thrown diagnostic exception.
std::vector<std::string> thrownIds(dvsvDiagnosticImpl* d) {
    // The pointer is given up here, and callers don't delete it afterwards. An empty result means
    // that nothing was thrown, so comparing it with expected IDs also catches a missing throw.
    try {
        dvsvThrowIExceptionFromDiagnostic(d, nullptr);
    } catch (const dvsv::DiagnosticException& e) {
        // The exception shows its content twice: as one leading message for handlers that know a
        // single ID, and as the full list. Both must agree on the first entry.
        EXPECT_EQ(e.getMessageID().id(), e.messages().front().id());
        return idsOf(e.messages());
    }
    return {};
}

TEST(Diagnostic, CreatedDiagnosticHoldsACopyOfTheMessage) {
    // The CatalogMessage is a temporary that dies at the end of this statement, so the checks
    // below read the diagnostic's own copy.
    std::unique_ptr<dvsvDiagnosticImpl> d(dvsvCreateDiagnosticFromMessageID(
        CatalogMessage("QUARN:system", "DimsConstraintNotSameAsPreCompSize", 3, 5, 4)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->message().id(), "QUARN:system:DimsConstraintNotSameAsPreCompSize");
    ASSERT_EQ(d->message().arguments.size(), 3u);
    // Integer arguments are stored as std::int64_t whatever their type at the call, so the int 4
    // is read back through that alternative.
    EXPECT_EQ(vqboost::get<std::int64_t>(d->message().arguments[2]), 4);
    EXPECT_TRUE(d->items().empty());
    EXPECT_EQ(d->cause(), nullptr);
    // The count includes the diagnostic's own message, so an empty items() still gives 1.
    EXPECT_EQ(dvsvGetNumItemsInDiagnostic(d.get()), 1);
}

TEST(Diagnostic, ConcatenationAppendsInOrderAndAcceptsNullOnEitherSide) {
    auto make = [](const char* key) {
        return dvsvCreateDiagnosticFromMessageID(BaseMsgID("QUARN:system", key));
    };
    EXPECT_EQ(dvsvConcatenateDiagnosticsNoCheck(nullptr, nullptr), nullptr);
    EXPECT_EQ(dvsvGetNumItemsInDiagnostic(nullptr), 0);

    // Null on the left yields the right side, and null on the right leaves the chain as it is. A
    // caller can therefore start from null and append without a special case.
    dvsvDiagnosticImpl* d = dvsvConcatenateDiagnosticsNoCheck(nullptr, make("globalDimsChanged"));
    d = dvsvConcatenateDiagnosticsNoCheck(d, make("globalNumDimsChanged"));
    d = dvsvConcatenateDiagnosticsNoCheck(d, nullptr);
    // An appended diagnostic that already holds two messages is flattened into the chain: 2 + 2
    // gives 4 items, with the inner order kept behind the outer one.
    dvsvDiagnosticImpl* inner = dvsvConcatenateDiagnosticsNoCheck(make("globalTypeChangedSummary"),
                                                                  make("globalMissingInDebug"));
    d = dvsvConcatenateDiagnosticsNoCheck(d, inner);
    EXPECT_EQ(dvsvGetNumItemsInDiagnostic(d), 4);
    // thrownIds gives the chain away, so the count is checked before this line and d must not be
    // used after it.
    EXPECT_EQ(thrownIds(d), (std::vector<std::string>{
                                "QUARN:system:globalDimsChanged",
                                "QUARN:system:globalNumDimsChanged",
                                "QUARN:system:globalTypeChangedSummary",
                                "QUARN:system:globalMissingInDebug",
                            }));
}

TEST(Diagnostic, ThrownDiagnosticIsAUserErrorWithTheFirstMessageAndItsArguments) {
    dvsvDiagnosticImpl* d = dvsvCreateDiagnosticFromMessageID(
        CatalogMessage("QUARN:system", "globalDimsChanged", "g", 1, 2, 3));
    try {
        dvsvThrowIExceptionFromDiagnostic(d, nullptr);
    } catch (const except::IMsgIDException& e) {
        // The handler caught the message interface; the cast across to the user-error interface
        // shows that one object carries both.
        EXPECT_NE(dynamic_cast<const except::IUserException*>(&e), nullptr);
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:globalDimsChanged");
        // The arguments are the text "g" and the integers 1, 2 and 3, so index 3 holds 3.
        ASSERT_EQ(e.getMessageID().arguments.size(), 4u);
        EXPECT_EQ(vqboost::get<std::string>(e.getMessageID().arguments[0]), "g");
        EXPECT_EQ(vqboost::get<std::int64_t>(e.getMessageID().arguments[3]), 3);
        // The clone must keep the concrete type, because rethrow() on it has to raise a
        // DiagnosticException and not one of its bases.
        std::unique_ptr<except::IException> copy(e.clone());
        EXPECT_THROW(copy->rethrow(), dvsv::DiagnosticException);
        EXPECT_STRNE(dynamic_cast<const std::exception&>(e).what(), "");
        // Returning from the handler is the pass. If nothing is thrown, control leaves the try
        // block and reaches the failure below.
        return;
    }
    ADD_FAILURE() << "not thrown as a message exception";
}

TEST(Diagnostic, ThrowingNullIsTheEmptyDiagnosticHostError) {
    try {
        // With null there is no message to raise, so the call throws an error of its own instead
        // of returning.
        dvsvThrowIExceptionFromDiagnostic(nullptr, nullptr);
    } catch (const except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "quarnhost:dvsv:emptyDiagnostic");
        return;
    }
    ADD_FAILURE() << "no error";
}

TEST(Diagnostic, DiagnosticFromAnExceptionRethrowsItUnlessMoreWasAppended) {
    std::unique_ptr<dvsvDiagnosticImpl> fromError;
    // The diagnostic is made inside the handler but used after it has ended, so it can't depend on
    // the caught object staying alive.
    try {
        sysObjHandleError(CatalogMessage("QUARN:system", "invalidProperty", "Gain", "pkg.C"),
                          "pkg.C", true);
    } catch (const except::IException& e) {
        fromError.reset(dvsvDiagnosticImpl::fromException(e));
    }
    ASSERT_NE(fromError, nullptr);
    EXPECT_EQ(fromError->message().id(), "QUARN:system:invalidProperty");
    ASSERT_NE(fromError->cause(), nullptr);

    try {
        // The throwing call takes the diagnostic over, so the unique_ptr has to let go first. As
        // the only item, it raises its cause instead of a new exception.
        dvsvThrowIExceptionFromDiagnostic(fromError.release(), nullptr);
    } catch (const except::MsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:invalidProperty");
        // The class name travels apart from the message arguments, so it would be lost if a new
        // exception were built from the message alone.
        EXPECT_EQ(e.getClassName(), "pkg.C") << "the original error passes unchanged";
    }

    // An error without a message ID is wrapped: its text becomes the only argument of a general
    // host message.
    std::unique_ptr<dvsvDiagnosticImpl> internal(
        dvsvDiagnosticImpl::fromException(except::InternalError("broken")));
    EXPECT_EQ(internal->message().id(), "quarnhost:dvsv:hostException");
    ASSERT_EQ(internal->message().arguments.size(), 1u);
    EXPECT_EQ(vqboost::get<std::string>(internal->message().arguments[0]), "broken");

    std::unique_ptr<dvsvDiagnosticImpl> oom(dvsvDiagnosticImpl::fromException(except::bad_alloc()));
    EXPECT_EQ(oom->message().id(), "quarnhost:outOfMemory");

    // With a second item appended, the cause no longer replaces the list, and both messages are
    // thrown in order.
    dvsvDiagnosticImpl* combined = dvsvConcatenateDiagnosticsNoCheck(
        oom.release(), dvsvCreateDiagnosticFromMessageID(BaseMsgID("QUARN:system", "cloneFailed")));
    EXPECT_EQ(thrownIds(combined),
              (std::vector<std::string>{"quarnhost:outOfMemory", "QUARN:system:cloneFailed"}));
}

// Host functions registered for the length of one test.
class FevalNoThrow : public ::testing::Test {
protected:
    // The count is taken before the test body and compared after its locals are gone, so a
    // forgotten array fails the test even when its own checks pass.
    void SetUp() override { liveAtStart_ = qxLiveArrayCount(); }
    void TearDown() override {
        // The registry outlives the fixture, so a name left in it could still be called by a later
        // test. A name defined several times is listed, and unregistered, as many times.
        for (const std::string& name : registered_) {
            host::unregisterFunction(name);
        }
        EXPECT_EQ(qxLiveArrayCount(), liveAtStart_) << "arrays leaked";
    }
    void define(const std::string& name, host::HostFunction f) {
        host::registerFunction(name, std::move(f));
        registered_.push_back(name);
    }

private:
    std::int64_t liveAtStart_ = 0;
    std::vector<std::string> registered_;
};

TEST_F(FevalNoThrow, UnknownFunctionGivesADiagnosticAndNullOutputs) {
    qxArray* out[2] = {qxCreateDoubleScalar(1), nullptr};
    qxDestroyArray(out[0]); // a stale value the call must overwrite
    // The test keeps ownership of the input; the call only borrows it through the pointer array.
    matrix::unique_array in(qxCreateDoubleScalar(2));
    qxArray* inputs[] = {in.get()};
    std::unique_ptr<dvsvDiagnosticImpl> d(
        dvsvFEVAL_NoThrow(2, out, 1, inputs, "cat.noSuchFunction", true, nullptr));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->message().id(), "quarnhost:function:undefinedFunction");
    ASSERT_EQ(d->message().arguments.size(), 1u);
    EXPECT_EQ(vqboost::get<std::string>(d->message().arguments[0]), "cat.noSuchFunction");
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
}

TEST_F(FevalNoThrow, SuccessReturnsNullAndHandsOverTheOutputs) {
    // The function reads its inputs without freeing them and fills both slots with new arrays,
    // which belong to the caller after success. Inputs 3 and -1 give 6 and -1.
    define("cat.twice", [](int, qxArray** out, int, qxArray* const* in) {
        out[0] = qxCreateDoubleScalar(2 * qxGetScalar(in[0]));
        out[1] = qxCreateDoubleScalar(qxGetScalar(in[1]));
    });
    matrix::unique_array a(qxCreateDoubleScalar(3));
    matrix::unique_array b(qxCreateDoubleScalar(-1));
    qxArray* inputs[] = {a.get(), b.get()};
    qxArray* out[2] = {nullptr, nullptr};
    EXPECT_EQ(dvsvFEVAL_NoThrow(2, out, 2, inputs, "cat.twice", true, nullptr), nullptr);
    // Wrapped before any assertion, so that both arrays are freed even if a check ends the test
    // early.
    matrix::unique_array first(out[0]);
    matrix::unique_array second(out[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(qxGetScalar(first.get()), 6.0);
    EXPECT_EQ(qxGetScalar(second.get()), -1.0);
    EXPECT_EQ(host::callCount("cat.twice"), 1);
}

TEST_F(FevalNoThrow, NoOutputsAskedNeedsNoOutputArrayAndDropsAnAnswer) {
    // The function writes out[0] although no output was asked for and the caller passed a null
    // array. The call has to supply a slot of its own and free the answer left there, or TearDown
    // would count one array too many.
    define("cat.answers",
           [](int, qxArray** out, int, qxArray* const*) { out[0] = qxCreateDoubleScalar(1); });
    EXPECT_EQ(dvsvFEVAL_NoThrow(0, nullptr, 0, nullptr, "cat.answers", true, nullptr), nullptr);
    EXPECT_EQ(host::callCount("cat.answers"), 1);
}

// One row per kind of failure inside the called function; each leaves a half-made output.
struct FailureCase {
    const char* what;
    // Raises the error from within the host function, after that has made its first output.
    std::function<void()> fail;
    const char* expectedId;
};

TEST_F(FevalNoThrow, EveryErrorOfTheCalledFunctionBecomesADiagnosticWithoutLeaks) {
    // The thrown int is the extreme row: it belongs to no exception class, so only a catch-all
    // handler can turn it into a diagnostic.
    const std::vector<FailureCase> cases = {
        {"catalog error",
         [] { sysObjHandleError(CatalogMessage("QUARN:system", "cloneFailed"), "pkg.C", true); },
         "QUARN:system:cloneFailed"},
        {"foundation allocation failure", [] { throw except::bad_alloc(); },
         "quarnhost:outOfMemory"},
        {"std allocation failure", [] { throw std::bad_alloc(); }, "quarnhost:outOfMemory"},
        {"internal error", [] { throw except::InternalError("x"); },
         "quarnhost:dvsv:hostException"},
        {"std exception", [] { throw std::runtime_error("bad"); }, "quarnhost:dvsv:hostException"},
        {"anything else", [] { throw 42; }, "quarnhost:dvsv:hostException"},
    };
    for (const FailureCase& c : cases) {
        // Each pass defines the same name again, and the newest definition is the one called. The
        // reference to c stays valid because the function is called within the same pass.
        define("cat.fails", [&c](int, qxArray** out, int, qxArray* const*) {
            // This array exists when the error is raised, so the call has to free it and set the
            // slot back to null.
            out[0] = qxCreateDoubleScalar(1);
            c.fail();
        });
        qxArray* out[2] = {nullptr, nullptr};
        std::unique_ptr<dvsvDiagnosticImpl> d(
            dvsvFEVAL_NoThrow(2, out, 0, nullptr, "cat.fails", true, nullptr));
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->message().id(), c.expectedId) << c.what;
        EXPECT_EQ(out[0], nullptr) << c.what;
        EXPECT_EQ(out[1], nullptr) << c.what;
    }
}

TEST_F(FevalNoThrow, ThrowingTheReturnedDiagnosticRaisesTheFunctionsError) {
    define("cat.fails", [](int, qxArray**, int, qxArray* const*) {
        sysObjHandleError(CatalogMessage("QUARN:system", "invalidProperty", "Gain", "pkg.C"),
                          "pkg.C", true);
    });
    qxArray* out[1] = {nullptr};
    // The error makes a round trip: the call catches it and returns it as a diagnostic, and
    // throwing that must bring back both message and class name.
    dvsvDiagnosticImpl* d = dvsvFEVAL_NoThrow(1, out, 0, nullptr, "cat.fails", true, nullptr);
    ASSERT_NE(d, nullptr);
    try {
        dvsvThrowIExceptionFromDiagnostic(d, nullptr);
    } catch (const except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:invalidProperty");
        EXPECT_EQ(e.getClassName(), "pkg.C");
        return;
    }
    ADD_FAILURE() << "no message error";
}

} // namespace
