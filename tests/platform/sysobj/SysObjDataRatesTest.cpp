// The per-port data rates of the state library, the start of an elaboration's set-up and the
// output query of the block.
#include <sysobj/SysObj.hpp>

#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <qx/qxArray.hpp>

namespace {

using sysobj::SysObj;

std::vector<double> rowValues(qxArray* row) {
    const matrix::unique_array owned(row);
    EXPECT_EQ(qxGetM(owned.get()), 1u);
    std::vector<double> values;
    for (std::size_t i = 0; i < qxGetNumberOfElements(owned.get()); ++i) {
        values.push_back(qxGetElementAsDouble(owned.get(), i));
    }
    return values;
}

TEST(SysObjDataRates, EveryRecordedPortRunsAtTheBaseRate) {
    SysObj s;
    EXPECT_TRUE(rowValues(s.getInputDataRatesAsqxArray()).empty()) << "nothing recorded yet";
    EXPECT_TRUE(rowValues(s.getOutputDataRatesAsqxArray()).empty());
    s.initMultirateFlags(2, 3);
    EXPECT_EQ(rowValues(s.getInputDataRatesAsqxArray()), (std::vector<double>{1, 1}));
    EXPECT_EQ(rowValues(s.getOutputDataRatesAsqxArray()), (std::vector<double>{1, 1, 1}));
    for (const int port : {0, 1, 5, -1, INT_MIN}) {
        EXPECT_EQ(s.getInputDataRate(port), 1u) << port;
        EXPECT_EQ(s.getOutputDataRate(port), 1u) << port;
    }
    s.initMultirateFlags(-1, 0);
    EXPECT_TRUE(rowValues(s.getInputDataRatesAsqxArray()).empty()) << "a negative count: none";
    // Ports the object has beyond the records run at the base rate too.
    s.cacheNumOutputs(2);
    s.cacheNumFixedInputs(1);
    s.numParamInputs = 1;
    EXPECT_EQ(rowValues(s.getOutputDataRatesAsqxArray()), (std::vector<double>{1, 1}));
    EXPECT_EQ(rowValues(s.getInputDataRatesAsqxArray()), (std::vector<double>{1, 1}));
}

TEST(SysObjDataRates, ElaborationStartsSingleRateWithTheGivenFeedthrough) {
    SysObj s;
    s.multirate = 1;
    s.initMultirateAndFeedthroughFlags(2, 1, true);
    EXPECT_EQ(s.multirate, 0);
    EXPECT_EQ(s.directFeedthrough, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(rowValues(s.getInputDataRatesAsqxArray()), (std::vector<double>{1, 1}));
    EXPECT_EQ(rowValues(s.getOutputDataRatesAsqxArray()), (std::vector<double>{1}));
    s.initMultirateAndFeedthroughFlags(1, 1, false);
    EXPECT_EQ(s.directFeedthrough, (std::vector<std::uint8_t>{0}));
}

// hasOutput(previous) asks about the output after `previous`.
TEST(SysObjDataRates, HasOutputAsksAboutTheOutputAfterTheOneGiven) {
    SysObj s;
    s.cacheNumOutputs(2);
    struct Case {
        int previous;
        bool exists;
    };
    const Case cases[] = {{-1, true},       {0, true},        {1, false},          {-2, false},
                          {INT_MIN, false}, {INT_MAX, false}, {INT_MAX - 1, false}};
    for (const Case c : cases) {
        EXPECT_EQ(s.hasOutput(c.previous), c.exists) << c.previous;
    }
    SysObj noOutputs;
    noOutputs.cacheNumOutputs(0);
    EXPECT_FALSE(noOutputs.hasOutput(-1));
    SysObj notFixed; // counted by the output size records
    EXPECT_FALSE(notFixed.hasOutput(-1));
    notFixed.cacheOutputSize(0, {1, 1});
    EXPECT_TRUE(notFixed.hasOutput(-1));
}

} // namespace
