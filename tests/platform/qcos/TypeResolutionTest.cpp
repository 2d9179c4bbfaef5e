// The call entry validates an argument against the type its name stands for in the repository at
// the time of the call: a type added, replaced or removed after earlier calls is what counts.
#include <string>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSDataType.hpp>
#include <qx/qxArray.hpp>

using namespace host::authoring;

namespace {

constexpr const char* kTypeName = "t.resolution.Kind";

// A type that accepts every value or none; a refused value raises "t:resolution:refused".
class VerdictType final : public qcos::COSDataType {
public:
    explicit VerdictType(bool accepts) : accepts_(accepts) {}
    const char* getCTypeName() const override { return "qxArray *"; }
    const char* getName() const override { return kTypeName; }
    qcos::COSValue getDefaultValue() override { return {}; }
    bool validate(qcos::COSValue, bool raise) const override {
        if (!accepts_ && raise) {
            foundation::core::except::throwHostError(
                resource_core::BaseMsgID("t:resolution", "refused", {}));
        }
        return accepts_;
    }
    bool isEqual(qcos::COSValue a, qcos::COSValue b) const override { return a.bits() == b.bits(); }
    bool isEqualWithEqualNaNs(qcos::COSValue a, qcos::COSValue b) const override {
        return isEqual(a, b);
    }
    int compare(qcos::COSValue a, qcos::COSValue b) const override { return isEqual(a, b) ? 0 : 1; }
    std::size_t getSizeInBytes(qcos::COSValue) const override { return 0; }
    qcos::COSValue copyForSharing(qcos::COSValue v) const override { return v; }
    qcos::COSValue prepareForContainment(qcos::COSValue v) const override { return v; }
    void destroyValue(qcos::COSValue) const override {}
    void destroyExternalValue(qcos::COSValue) const override {}
    int getNumNonSingletonDims(qcos::COSValue) const override { return 0; }

private:
    bool accepts_;
};

class TypeResolution : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        ClassDef("t.resolution.Taker")
            .inherits("handle")
            .method(Method("take").in("obj").in("x", kTypeName).body([](Call&) {}))
            .define();
    }
    void TearDown() override { qcos::COSTypeRepository::removeGlobalType(kTypeName); }

    // The id of the message the call raised, or "" when it ran.
    std::string callTake() {
        matrix::unique_array object(host::construct("t.resolution.Taker"));
        matrix::unique_array x(qxCreateDoubleScalar(1));
        qxArray* in[2] = {object.get(), x.get()};
        try {
            host::callMethod("take", 0, nullptr, 2, in);
        } catch (const foundation::core::except::IMsgIDException& e) {
            return e.getMessageID().id();
        }
        return "";
    }
};

TEST_F(TypeResolution, EachCallUsesTheTypeTheRepositoryHoldsThen) {
    const struct {
        const char* step;
        int verdict; // -1: no type of that name, 0: refusing type, 1: accepting type
        const char* raised;
    } steps[] = {
        {"before the type exists nothing is validated", -1, ""},
        {"a type added later is used", 0, "t:resolution:refused"},
        {"a replaced type is used", 1, ""},
        {"replaced again", 0, "t:resolution:refused"},
        {"a removed type no longer validates", -1, ""},
    };
    for (const auto& s : steps) {
        if (s.verdict < 0) {
            qcos::COSTypeRepository::removeGlobalType(kTypeName);
        } else {
            qcos::COSTypeRepository::addGlobalType(new VerdictType(s.verdict == 1)); // replaces
        }
        for (int repeat = 0; repeat < 2; ++repeat) { // the second call is answered as the first
            EXPECT_EQ(callTake(), s.raised) << s.step;
        }
    }
}

} // namespace
