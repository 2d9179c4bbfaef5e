// A source set with an enable control of its own beside its control property: both controls
// list the source set, and both are control properties of the class.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;

// Defines one class whose GainSet names two controls, GainFromInput and GainEnabled, and checks
// that each is tied to that set. The test asks twice, through the names associated with a property
// of an object and through the property states in the class record. Unrelated, a control property
// that no source set names, is the counter-example for both.
constexpr const char* kEnabled = "t.sourceset.enablecontrol.Gain";

class SourceSetEnableControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kEnabled)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(
                sourceSetProperty("GainSet", {"PropertyOrInput", "GainFromInput", "GainEnabled"}))
            .property(controlProperty("GainFromInput", false))
            .property(controlProperty("GainEnabled", true))
            .property(controlProperty("Unrelated", false))
            .define();
    }
};

// Finds the record by class name and returns a reference to it, so the class has to be defined
// first; the suite set-up sees to that.
const soqcos::impl::MetaClass& recordOf(const char* name) {
    return *soqcos::getCustomMetaClass(
        qcos::COSInterfacePtr(qcos::COSClass::getClassInterface(qcos::COSNameID(name)), 2));
}

TEST_F(SourceSetEnableControl, BothControlsListTheSourceSet) {
    Object obj(kEnabled);
    const soqcos::impl::MetaClass& record = recordOf(kEnabled);
    const std::vector<std::string> gainSet{"GainSet"};
    EXPECT_EQ(associatedNames(obj, "GainFromInput"), gainSet);
    EXPECT_EQ(associatedNames(obj, "GainEnabled"), gainSet);
    EXPECT_TRUE(associatedNames(obj, "Unrelated").empty());
    for (const char* control : {"GainFromInput", "GainEnabled"}) {
        // The state is looked up in the same record that the predicate receives, so both describe
        // one class.
        EXPECT_TRUE(soqcos::isSourceSetControlProperty(
            soqcos::findPropertyState(record, std::string(control)), &record))
            << control;
    }
    // Being made by controlProperty is not enough: a source set has to name the property.
    EXPECT_FALSE(soqcos::isSourceSetControlProperty(
        soqcos::findPropertyState(record, std::string("Unrelated")), &record));
    // Gain is the property GainSet feeds, so it counts as paired.
    EXPECT_TRUE(soqcos::isSourceSetPairedProperty(
        soqcos::findPropertyState(record, std::string("Gain")), &record));
}

} // namespace
