// Shared helpers of the array library tests: a live-array check, error keys and test objects.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

namespace qxtest {

using matrix::unique_array;

// Every test must leave the number of live arrays as it found it.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { live_ = qxLiveArrayCount(); }
    void TearDown() override {
        EXPECT_EQ(qxLiveArrayCount(), live_) << "the test leaked or over-destroyed arrays";
    }

private:
    std::int64_t live_ = 0;
};

// The key of the "quarnhost:qx" host error that `f` raises; "<none>" when it raises nothing.
template <class F> std::string hostErrorKey(F&& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().catalog, "quarnhost:qx");
        return e.getMessageID().key;
    }
    return "<none>";
}

// The narrow text arguments of the host error that `f` raises.
template <class F> std::vector<std::string> hostErrorTextArgs(F&& f) {
    std::vector<std::string> args;
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        for (const auto& a : e.getMessageID().arguments) {
            const std::string* s = vqboost::get<std::string>(&a);
            args.push_back(s != nullptr ? *s : std::string("<not text>"));
        }
    }
    return args;
}

// A plain object without a class: enough for arrays to hold references to it.
class TestObject : public qcos::COSInterface {
public:
    TestObject() : COSInterface(qcos::COSKind::Object, nullptr) {}
};

inline const double* realOf(const qxArray* a) { return static_cast<const double*>(qxGetData(a)); }

} // namespace qxtest
