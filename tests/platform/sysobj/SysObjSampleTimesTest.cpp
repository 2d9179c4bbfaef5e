// The sample times the block diagram records per port, the object's sample time derived from
// them, and the recorded class of its values.
#include <gtest/gtest.h>

#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

namespace {

TEST(SysObjSampleTimes, PortsWithoutTimesOfTheirOwnAnswerInherited) {
    sysobj::SysObj s;
    EXPECT_FALSE(s.hasCachedInputSampleTime());
    EXPECT_FALSE(s.hasCachedOutputSampleTime());
    EXPECT_EQ(s.getInputSampleTime(0), -1.0);
    EXPECT_EQ(s.getOutputOffsetTime(0), 0.0);

    s.cacheInputSampleTime(2, 0.5, 0.125);
    s.cacheOutputSampleTime(-1, 9.0, 9.0); // ignored
    EXPECT_TRUE(s.hasCachedInputSampleTime());
    EXPECT_FALSE(s.hasCachedOutputSampleTime());
    for (int port : {-1, 0, 1, 3}) {
        EXPECT_EQ(s.getInputSampleTime(port), -1.0) << port;
        EXPECT_EQ(s.getInputOffsetTime(port), 0.0) << port;
    }
    EXPECT_EQ(s.getInputSampleTime(2), 0.5);
    EXPECT_EQ(s.getInputOffsetTime(2), 0.125);

    s.cacheInputSampleTime(2, 1.0, 0.0); // overwrites
    EXPECT_EQ(s.getInputSampleTime(2), 1.0);
    EXPECT_EQ(s.getInputOffsetTime(2), 0.0);

    s.cacheOutputSampleTime(0, 0.2, 0.1);
    s.clearCachedSampleTimes();
    EXPECT_FALSE(s.hasCachedInputSampleTime());
    EXPECT_FALSE(s.hasCachedOutputSampleTime());
}

TEST(SysObjSampleTimes, ObjectTimeIsTheFirstOutputsElseTheFirstInputsElseLeftAlone) {
    sysobj::SysObj s;
    double sampleTime = 7.0;
    double offsetTime = 8.0;
    qxClassID valueClass = qxINT8_CLASS;
    s.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    EXPECT_EQ(sampleTime, 7.0);
    EXPECT_EQ(offsetTime, 8.0);
    EXPECT_EQ(valueClass, qxDOUBLE_CLASS);

    s.cacheInputSampleTime(0, 0.5, 0.25);
    s.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    EXPECT_EQ(sampleTime, 0.5);
    EXPECT_EQ(offsetTime, 0.25);

    s.cacheOutputSampleTime(0, 2.0, -30.0);
    s.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    EXPECT_EQ(sampleTime, 2.0);
    EXPECT_EQ(offsetTime, -30.0);
}

TEST(SysObjSampleTimes, ValueClassIsSingleOrDouble) {
    sysobj::SysObj s;
    EXPECT_EQ(s.getObjectSampleTimeClassType(), qxDOUBLE_CLASS);
    s.setObjectSampleTimeClassType(qxSINGLE_CLASS);
    double sampleTime = 0;
    double offsetTime = 0;
    qxClassID valueClass = qxDOUBLE_CLASS;
    s.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    EXPECT_EQ(valueClass, qxSINGLE_CLASS);
    s.setObjectSampleTimeClassType(qxINT32_CLASS);
    EXPECT_EQ(s.getObjectSampleTimeClassType(), qxDOUBLE_CLASS);
}

} // namespace
