// State property lists, property-backed states, their clearing and the "DiscreteState" field.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"
#include "core/StateProperties.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

// A discrete state's value can live in the object's property or in the SysObj's state manager, and
// the tests check which of the two listing, clearing, saving and loading use. The fixture's class
// mixes public, protected, continuous and plain properties, and a test hands a state to the
// manager by calling setState before the call it is about. Clearing and loading must leave the
// state-write flag as they found it, also after an error. Tests outside the fixture define classes
// of their own or use the one without states.
constexpr const char* kClass = "t.stateprops.States";

// Sorting frees the comparison from the order in which the properties are listed. Duplicates are
// kept, so a property listed twice fails it. The entries are dereferenced, so the list must hold
// no null.
std::vector<std::string> sortedNames(const std::vector<qcos::COSPropInfo*>& properties) {
    std::vector<std::string> names;
    for (const qcos::COSPropInfo* p : properties) {
        names.emplace_back(p->getName());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An empty struct or cell does not count, because the class is checked too. Null is tested first,
// so a missing array gives false.
bool isEmptyDouble(const qxArray* a) {
    return a != nullptr && qxGetClassID(a) == qxDOUBLE_CLASS && qxIsEmpty(a);
}

// A missing array reads as -1, a number that no test uses as a state value.
double scalarOf(const qxArray* a) { return a != nullptr ? qxGetScalar(a) : -1.0; }

// A System class without state properties, defined once for the tests that need it.
void defineStateless() {
    // The static initialiser runs once per process, so the fixture and the test outside it can
    // both call this, in either order, and the class is defined a single time.
    [[maybe_unused]] static const bool defined = [] {
        ClassDef("t.stateprops.Stateless")
            .inherits("quarn.System")
            .property(Prop("Plain"))
            .define();
        systeminterface_test::configureRecords("t.stateprops.Stateless", {});
        return true;
    }();
}

class StateProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // DsPub and DsHeld have public set access and DsProt does not, which separates states that
        // can be property-backed from those that cannot. Cs and Plain are there to show that the
        // discrete state functions leave other properties alone.
        ClassDef(kClass)
            .inherits("quarn.System")
            .property(Prop("DsPub").attr("DiscreteState"))
            .property(Prop("DsProt").attr("DiscreteState").setAccess(qcos::kAccessProtected))
            .property(Prop("DsHeld").attr("DiscreteState"))
            .property(Prop("Cs").attr("ContinuousState"))
            .property(Prop("Plain"))
            .define();
        systeminterface_test::configureRecords(kClass, {"DsPub", "DsProt", "DsHeld"}, {"Cs"});
        defineStateless();
    }

    void SetUp() override {
        object_ = systeminterface_test::construct(kClass);
        impl_ = &systeminterface_test::implOf(object_.get());
        sysObj_ = impl_->getSysObj();
    }

    qcos::COSInterface* self() const { return systeminterface_test::objectOf(object_.get()); }
    const qcos::COSPropInfo* property(const char* name) const {
        return qcos::cosiToProp(self()->findProperty(name));
    }
    int stateIndex(const char* name) const {
        // Asked by name each time, so that no test depends on how the states are numbered.
        return sysObj_->discreteStates().getStateIndexForQCOS(name);
    }
    // Writes a property with the class's own access (protected properties included).
    void setProperty(const char* name, double value) {
        matrix::unique_array v(qxCreateDoubleScalar(value));
        self()->setPropertyArray(name, v.get(),
                                 qcos::COSClass::getClassInterface(kClass)->getDefinitionContext());
    }
    double propertyValue(const char* name) const {
        matrix::unique_array v(self()->getPropertyArray(
            name, qcos::COSClass::getClassInterface(kClass)->getDefinitionContext()));
        // An empty property reads as -2. The tests write only positive numbers, so this cannot be
        // taken for a stored value.
        return qxIsEmpty(v.get()) ? -2.0 : scalarOf(v.get());
    }
    // The value in the property storage, without the custom get.
    double storedValue(const char* name) const {
        // The two reads differ once the manager holds the state: after a load inside the block
        // this one still gives 1 while propertyValue gives 11.
        qcos::COSInterface* member = self()->findProperty(name);
        matrix::unique_array v(qcos::COSCustomMetaClass::getPropertyValue(self(), member).array());
        return qxIsEmpty(v.get()) ? -2.0 : scalarOf(v.get());
    }
    double managerValue(const char* name) const {
        // Asks the manager alone, so it shows values that were never written to the property. A
        // null answer reads as -1.
        matrix::unique_array v(sysObj_->discreteStates().getState(stateIndex(name)));
        return scalarOf(v.get());
    }

    matrix::unique_array object_;
    // This pointer and the next belong to object_ and are good only while it lives.
    soqcos::impl::Instance* impl_ = nullptr;
    sysobj::SysObj* sysObj_ = nullptr;
};

TEST_F(StateProperties, ListsTheStatePropertiesOfTheRecord) {
    EXPECT_EQ(sortedNames(soqcos::getDiscreteStateProperties(*impl_)),
              (std::vector<std::string>{"DsHeld", "DsProt", "DsPub"}));
    EXPECT_EQ(sortedNames(soqcos::getContinuousStateProperties(*impl_)),
              std::vector<std::string>{"Cs"});
    // The null entry is a marker: a size of 2 is this marker plus Cs, and finding it still in
    // front shows that the new entry was added behind it.
    std::vector<qcos::COSPropInfo*> appended{nullptr};
    soqcos::getContinuousStateProperties(*impl_, appended);
    ASSERT_EQ(appended.size(), 2u) << "the appending form keeps what was there";
    EXPECT_EQ(appended[0], nullptr);
}

TEST_F(StateProperties, PropertyBackedStateNeedsAnAuthoredObjectOutsideTheBlock) {
    // DsPub meets every condition here. The checks on it below change one condition at a time and
    // put it back, so a failure points to that condition.
    EXPECT_TRUE(soqcos::isPropertyBackedState(sysObj_, property("DsPub")));
    EXPECT_FALSE(soqcos::isPropertyBackedState(sysObj_, property("DsProt"))) << "set access";

    sysObj_->inSystemBlock = 1;
    EXPECT_FALSE(soqcos::isPropertyBackedState(sysObj_, property("DsPub"))) << "in the block";
    sysObj_->inSystemBlock = 0;

    sysObj_->setIsAuthoredSystemObject(false);
    EXPECT_FALSE(soqcos::isPropertyBackedState(sysObj_, property("DsPub"))) << "not authored";
    sysObj_->setIsAuthoredSystemObject(true);

    matrix::unique_array held(qxCreateDoubleScalar(3));
    // From here on the manager holds the value in its own format, so the state is no longer
    // property-backed although its set access is public.
    sysObj_->discreteStates().setState(stateIndex("DsHeld"), held.get());
    EXPECT_FALSE(soqcos::isPropertyBackedState(sysObj_, property("DsHeld"))) << "manager-held";
    EXPECT_TRUE(soqcos::isPropertyBackedState(sysObj_, property("Plain")))
        << "a name without a discrete state has no manager-held format";
}

TEST_F(StateProperties, PropertyBackedValueIsNeverFixedPoint) {
    // Class definitions last beyond one test, so another test in the same program may already have
    // made this one; it is defined only when the lookup finds none.
    if (qcos::COSClass::getClassInterface("embedded.fi") == nullptr) {
        ClassDef("embedded.fi").define();
    }
    matrix::unique_array plain(qxCreateDoubleScalar(1));
    // When defined above, the class is empty, so its name alone marks the value as fixed-point.
    matrix::unique_array fi(host::construct("embedded.fi"));
    EXPECT_TRUE(soqcos::isPropertyBackedStateValue(sysObj_, plain.get(), property("DsPub")));
    EXPECT_FALSE(soqcos::isPropertyBackedStateValue(sysObj_, fi.get(), property("DsPub")));
    // The value is fine here, so the refusal comes from the property: the value check includes the
    // conditions for the property itself.
    EXPECT_FALSE(soqcos::isPropertyBackedStateValue(sysObj_, plain.get(), property("DsProt")));
    sysObj_->inSystemBlock = 1;
    EXPECT_FALSE(soqcos::isPropertyBackedStateValue(sysObj_, plain.get(), property("DsPub")));
    sysObj_->inSystemBlock = 0;
}

TEST_F(StateProperties, ClearEmptiesOnlyPropertyBackedStates) {
    setProperty("DsPub", 5);
    setProperty("DsProt", 7);
    setProperty("DsHeld", 9);
    setProperty("Plain", 4);
    // DsHeld now has two values, the 9 written through the property and the 3 held by the manager.
    matrix::unique_array held(qxCreateDoubleScalar(3));
    sysObj_->discreteStates().setState(stateIndex("DsHeld"), held.get());
    // Read back and not written as 7 and 9, because a read can be answered by the manager, which
    // was just given 3 for DsHeld. What matters is that clearing changes neither.
    const double prot = propertyValue("DsProt");
    const double heldValue = propertyValue("DsHeld");

    // The public client may write the state properties only because the clearing raises the
    // state-write flag.
    soqcos::clearPropertyBackedDiscreteStates(impl_, qcos::COSGetPublicClient());

    EXPECT_EQ(propertyValue("DsPub"), -2.0) << "emptied";
    EXPECT_EQ(propertyValue("DsProt"), prot) << "not public to set";
    EXPECT_EQ(propertyValue("DsHeld"), heldValue) << "held by the manager";
    EXPECT_EQ(propertyValue("Plain"), 4.0) << "no state";
    EXPECT_EQ(sysObj_->stateWrite, 0);
    EXPECT_EQ(sysObj_->internalUpdate, 0);
}

TEST_F(StateProperties, ClearKeepsTheCallersFlags) {
    // Both flags start at 1, so the clearing has to restore the old values; a plain reset to 0 at
    // the end would pass the test before this one and fail here.
    sysObj_->stateWrite = 1;
    sysObj_->internalUpdate = 1;
    soqcos::clearPropertyBackedDiscreteStates(impl_, qcos::COSGetPublicClient());
    EXPECT_EQ(sysObj_->stateWrite, 1);
    EXPECT_EQ(sysObj_->internalUpdate, 1);
}

TEST(StatePropertiesClear, FailingSetPropagatesAndRestoresTheFlags) {
    // The state's set method refuses the empty value with the author's own error.
    ClassDef("t.stateprops.FailingState")
        .inherits("quarn.System")
        .property(Prop("Ds").attr("DiscreteState").setMethod([](Call&) {
            // Raised whatever the value is, so the clearing is broken off in the middle of its
            // write, while its flags are up.
            foundation::core::except::throwHostError(resource_core::BaseMsgID(
                "quarnhost:cos", "invalidValueForType", {std::string("Ds")}));
        }))
        .define();
    systeminterface_test::configureRecords("t.stateprops.FailingState", {"Ds"});
    matrix::unique_array object = systeminterface_test::construct("t.stateprops.FailingState");
    soqcos::impl::Instance& impl = systeminterface_test::implOf(object.get());
    const resource_core::BaseMsgID raised = testing_support::raisedMessage(
        [&] { soqcos::clearPropertyBackedDiscreteStates(&impl, qcos::COSGetPublicClient()); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:invalidValueForType");
    // The normal way out was not reached, so 0 here shows that the flags are put back when an
    // error passes through as well.
    EXPECT_EQ(impl.getSysObj()->stateWrite, 0);
    EXPECT_EQ(impl.getSysObj()->internalUpdate, 0);
}

TEST(StatePropertiesClear, AStateWhoseTypeCannotBeEmptyKeepsItsValueAndTheReleaseGoesThrough) {
    // Level is typed as a double scalar and cannot take an empty value, while Free has no type and
    // can. Both are written alike and go through the same release, so a different outcome comes
    // from the type alone.
    ClassDef("t.stateprops.TypedState")
        .inherits("quarn.System")
        .property(Prop("Level")
                      .attr("DiscreteState")
                      .type("double scalar")
                      .defaultValue(qxCreateDoubleScalar(0)))
        .property(Prop("Free").attr("DiscreteState"))
        .method(Method("setupImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
            // 3 differs from Level's default of 0 and from empty, so a value that was kept can be
            // told from one that was reset or cleared.
            const matrix::unique_array three(qxCreateDoubleScalar(3));
            systeminterface_test::objectOf(c.in(0))->setPropertyArray(
                "Level", three.get(), systeminterface_test::ownClient("t.stateprops.TypedState"));
            systeminterface_test::objectOf(c.in(0))->setPropertyArray(
                "Free", three.get(), systeminterface_test::ownClient("t.stateprops.TypedState"));
        }))
        .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {}))
        .define();
    const matrix::unique_array object = systeminterface_test::construct("t.stateprops.TypedState");
    // A real step is needed here and not just the lock, since the states get their values in
    // setupImpl.
    systeminterface_test::call("step", {object.get()}, qcos::COSGetPublicClient(), 0);
    ASSERT_TRUE(systeminterface_test::sysObjOf(object.get()).isLocked());

    systeminterface_test::call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_FALSE(systeminterface_test::sysObjOf(object.get()).isLocked());
    // The array with the name is a temporary that lives until the end of the whole statement, so
    // its pointer is good for the length of the call.
    const matrix::unique_array level = systeminterface_test::call(
        "get", {object.get(), matrix::unique_array(qxCreateString("Level")).get()});
    // Neither empty nor back at the default of 0: the release skips the state and still unlocks
    // the object.
    EXPECT_EQ(qxGetScalar(level.get()), 3.0) << "the typed state keeps its value";
    const matrix::unique_array free = systeminterface_test::call(
        "get", {object.get(), matrix::unique_array(qxCreateString("Free")).get()});
    EXPECT_TRUE(isEmptyDouble(free.get())) << "an untyped state is cleared";
    // The 3 that the release left in Level must not stand in the way of the next setup, which
    // writes both states again.
    systeminterface_test::call("step", {object.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_TRUE(systeminterface_test::sysObjOf(object.get()).isLocked()) << "it sets up again";
}

TEST(StatePropertiesSave, ObjectWithoutStatesSavesAnEmptyDouble) {
    // Needed here because this test is outside the fixture and can be run without its suite setup.
    defineStateless();
    matrix::unique_array object = systeminterface_test::construct("t.stateprops.Stateless");
    // Has no fields at all, so finding the field afterwards shows that saving adds it.
    matrix::unique_array save(qxCreateStructMatrix(1, 1, {}));
    soqcos::saveDiscreteStateField(&systeminterface_test::implOf(object.get()),
                                   qcos::COSGetPublicClient(), save.get());
    const qxArray* field = qxGetField(save.get(), 0, "DiscreteState");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(qxGetClassID(field), qxDOUBLE_CLASS);
    // Both dimensions are checked, because an empty array could also be 0-by-1 or 1-by-0.
    EXPECT_EQ(qxGetM(field), 0u);
    EXPECT_EQ(qxGetN(field), 0u);

    // What was just saved goes back in, so the empty double must be accepted on load as an object
    // without states.
    matrix::unique_array rest(soqcos::loadDiscreteStateField(
        &systeminterface_test::implOf(object.get()), qcos::COSGetPublicClient(), save.get()));
    EXPECT_TRUE(isEmptyDouble(rest.get())) << "nothing left over";
}

TEST_F(StateProperties, SaveTakesPropertyBackedValuesFromTheProperty) {
    setProperty("DsPub", 5);
    setProperty("DsHeld", 9);
    // DsHeld has 9 from the property write and 3 in the manager, so the saved number tells which
    // of the two was read.
    matrix::unique_array held(qxCreateDoubleScalar(3));
    sysObj_->discreteStates().setState(stateIndex("DsHeld"), held.get());
    matrix::unique_array save(qxCreateStructMatrix(1, 1, {"Other"}));

    soqcos::saveDiscreteStateField(impl_, qcos::COSGetPublicClient(), save.get());

    const qxArray* field = qxGetField(save.get(), 0, "DiscreteState");
    ASSERT_TRUE(qxIsStruct(field));
    std::vector<std::string> fields;
    for (int f = 0; f < qxGetNumberOfFields(field); ++f) {
        fields.emplace_back(qxGetFieldNameByNumber(field, f));
    }
    // Compares names and order with the SysObj's own list, so a state without a value still needs
    // its field.
    EXPECT_EQ(fields, sysObj_->getDiscreteStateNames()) << "one field per state, in state order";
    EXPECT_EQ(scalarOf(qxGetField(field, 0, "DsPub")), 5.0);
    EXPECT_EQ(scalarOf(qxGetField(field, 0, "DsHeld")), 3.0) << "the manager's value";
    // The field is there, as the comparison of names shows, but no value was put in it, and
    // reading such a field gives null.
    EXPECT_EQ(qxGetField(field, 0, "DsProt"), nullptr) << "the manager holds no value";
}

TEST_F(StateProperties, InsideTheBlockSavingAndClearingUseOnlyTheManager) {
    // DsPub holds 5 in its property and 8 in the manager, and is recorded as property-backed.
    setProperty("DsPub", 5);
    matrix::unique_array held(qxCreateDoubleScalar(8));
    sysobj::StateManager& states = sysObj_->discreteStates();
    states.setState(stateIndex("DsPub"), held.get());
    // After setState alone the manager's format would count. This records the state as
    // property-backed while the manager keeps its 8, so one state has two different values to
    // choose from.
    states.setStateSpecsAsProperty(stateIndex("DsPub"), held.get());
    ASSERT_TRUE(soqcos::isPropertyBackedState(sysObj_, property("DsPub")));

    struct Case {
        std::uint8_t inBlock;
        double saved;
    };
    // The same object is saved twice with only the block flag changed, so 5 against 8 comes down
    // to that flag.
    for (const Case c : {Case{0, 5.0}, Case{1, 8.0}}) {
        sysObj_->inSystemBlock = c.inBlock;
        matrix::unique_array save(qxCreateStructMatrix(1, 1, {}));
        soqcos::saveDiscreteStateField(impl_, qcos::COSGetPublicClient(), save.get());
        sysObj_->inSystemBlock = 0;
        const qxArray* field = qxGetField(save.get(), 0, "DiscreteState");
        EXPECT_EQ(scalarOf(qxGetField(field, 0, "DsPub")), c.saved)
            << "in block " << int(c.inBlock);
    }

    sysObj_->inSystemBlock = 1;
    soqcos::clearPropertyBackedDiscreteStates(impl_, qcos::COSGetPublicClient());
    // Lowered before the property is read, so that the check uses the ordinary read outside the
    // block.
    sysObj_->inSystemBlock = 0;
    EXPECT_EQ(propertyValue("DsPub"), 5.0) << "inside the block no property is emptied";
}

// {"DiscreteState": {fields...}} as a new struct.
matrix::unique_array savedStates(const std::vector<std::pair<std::string, qxArray*>>& fields) {
    std::vector<std::string> names;
    for (const auto& f : fields) {
        names.push_back(f.first);
    }
    // The fields are made in the order of the pairs, which is why the index of a pair can serve as
    // the field number below.
    matrix::unique_array states(qxCreateStructMatrix(1, 1, names));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The struct takes the array over; callers pass freshly made arrays and do not free them.
        qxSetFieldByNumber(states.get(), 0, static_cast<int>(i), fields[i].second);
    }
    matrix::unique_array saved(qxCreateStructMatrix(1, 1, {"DiscreteState"}));
    // release gives the inner struct to the outer one, so it is freed once, together with saved.
    qxSetField(saved.get(), 0, "DiscreteState", states.release());
    return saved;
}

TEST_F(StateProperties, LoadRestoresStatesAndReturnsFieldsOfOtherNames) {
    setProperty("DsHeld", 9);
    // Kept to show that an empty saved value leaves the recorded format of the state alone, and
    // not just its value.
    const int heldKind = sysObj_->discreteStates().getStateSpecification(stateIndex("DsHeld")).kind;
    // One field for each case: Gone names no property, DsPub can be written through its property,
    // DsProt only through the manager, DsHeld has nothing to restore, and Plain is a property but
    // no state.
    matrix::unique_array saved = savedStates({{"Gone", qxCreateDoubleScalar(13)},
                                              {"DsPub", qxCreateDoubleScalar(11)},
                                              {"DsProt", qxCreateDoubleScalar(14)},
                                              {"DsHeld", qxCreateDoubleMatrix(0, 0)},
                                              {"Plain", qxCreateDoubleScalar(15)}});

    matrix::unique_array rest(
        soqcos::loadDiscreteStateField(impl_, qcos::COSGetPublicClient(), saved.get()));

    EXPECT_EQ(propertyValue("DsPub"), 11.0) << "through the property";
    // The recorded kind matters beyond the load, because outside the block a save takes
    // property-backed states from the property.
    EXPECT_EQ(sysObj_->discreteStates().getStateSpecification(stateIndex("DsPub")).kind,
              sysobj::StateSpecification::kPropertyBacked);
    EXPECT_EQ(managerValue("DsProt"), 14.0) << "not public to set: through the manager";
    EXPECT_EQ(propertyValue("DsHeld"), 9.0) << "an empty saved value leaves the state alone";
    EXPECT_EQ(sysObj_->discreteStates().getStateSpecification(stateIndex("DsHeld")).kind, heldKind);
    EXPECT_EQ(sysObj_->stateWrite, 0);
    ASSERT_TRUE(qxIsStruct(rest.get()));
    // Only Gone and Plain come back. DsHeld is not among them although its value was not used,
    // because it names a state of this object.
    ASSERT_EQ(qxGetNumberOfFields(rest.get()), 2);
    EXPECT_STREQ(qxGetFieldNameByNumber(rest.get(), 0), "Gone");
    EXPECT_STREQ(qxGetFieldNameByNumber(rest.get(), 1), "Plain");
    EXPECT_EQ(scalarOf(qxGetField(rest.get(), 0, "Gone")), 13.0);
    EXPECT_EQ(scalarOf(qxGetField(rest.get(), 0, "Plain")), 15.0);
}

// Saved data comes from outside: a value that a set of the state refuses is refused on load,
// before any state changes.
TEST_F(StateProperties, LoadRefusesWhatASetRefusesAndChangesNothing) {
    struct Row {
        const char* label;
        // A plain function pointer is enough, as the lambdas in the rows capture nothing.
        qxArray* (*make)();
    };
    // The sparse 3 differs from an acceptable value only in how it is stored, so the load has to
    // look at more than class and size.
    const Row rows[] = {
        {"a cell", [] { return qxCreateCellMatrix(1, 1); }},
        {"a sparse double",
         [] {
             qxArray* a = qxCreateDoubleScalar(3);
             qxSetSparse(a, true);
             return a;
         }},
    };
    for (const Row& row : rows) {
        setProperty("DsPub", 1);
        matrix::unique_array held(qxCreateDoubleScalar(2));
        sysObj_->discreteStates().setState(stateIndex("DsProt"), held.get());
        // The good value comes first and the bad one second. A load that wrote as it went would
        // leave 11 in DsPub before it met the bad value; finding 1 there shows that the values are
        // checked before the first write.
        matrix::unique_array saved =
            savedStates({{"DsPub", qxCreateDoubleScalar(11)}, {"DsProt", row.make()}});
        const resource_core::BaseMsgID msg = testing_support::raisedMessage([&] {
            matrix::unique_array rest(
                soqcos::loadDiscreteStateField(impl_, qcos::COSGetPublicClient(), saved.get()));
        });
        EXPECT_EQ(msg.id(), "QUARN:system:unsupportedStateValueDiscrete") << row.label;
        EXPECT_TRUE(msg.arguments.empty()) << row.label;
        EXPECT_EQ(propertyValue("DsPub"), 1.0) << row.label;
        EXPECT_EQ(managerValue("DsProt"), 2.0) << row.label;
        EXPECT_EQ(sysObj_->stateWrite, 0) << row.label;
    }
}

TEST_F(StateProperties, LoadInsideTheBlockGoesThroughTheManager) {
    setProperty("DsPub", 1);
    sysObj_->inSystemBlock = 1;
    matrix::unique_array saved = savedStates({{"DsPub", qxCreateDoubleScalar(11)}});
    matrix::unique_array rest(
        soqcos::loadDiscreteStateField(impl_, qcos::COSGetPublicClient(), saved.get()));
    // Lowered before the reads, so the 11 that propertyValue gives comes from the manager holding
    // the state and not from the block flag.
    sysObj_->inSystemBlock = 0;
    EXPECT_EQ(storedValue("DsPub"), 1.0) << "the property storage is not written";
    EXPECT_EQ(managerValue("DsPub"), 11.0);
    EXPECT_EQ(propertyValue("DsPub"), 11.0) << "a read answers from the manager that holds it";
    EXPECT_TRUE(isEmptyDouble(rest.get())) << "every field was used";
}

TEST_F(StateProperties, LoadWithoutTheFieldKeepsTheStates) {
    setProperty("DsPub", 1);
    // Has a field of another name only. It must not be returned as left over, since leftovers are
    // taken from inside the DiscreteState field and not from the struct around it.
    matrix::unique_array saved(qxCreateStructMatrix(1, 1, {"SourceSet"}));
    matrix::unique_array rest(
        soqcos::loadDiscreteStateField(impl_, qcos::COSGetPublicClient(), saved.get()));
    EXPECT_TRUE(isEmptyDouble(rest.get()));
    EXPECT_EQ(propertyValue("DsPub"), 1.0);
}

TEST_F(StateProperties, SavedStatesComeBackInAnotherObject) {
    // DsPub is saved from its property and DsProt, set below, from the manager, so both sources
    // make the trip to the other object.
    setProperty("DsPub", 21);
    matrix::unique_array held(qxCreateDoubleScalar(22));
    sysObj_->discreteStates().setState(stateIndex("DsProt"), held.get());
    matrix::unique_array save(qxCreateStructMatrix(1, 1, {}));
    soqcos::saveDiscreteStateField(impl_, qcos::COSGetPublicClient(), save.get());

    // A fresh object of the same class that was given none of these values, so 21 and 22 can only
    // come from the saved struct.
    matrix::unique_array other = systeminterface_test::construct(kClass);
    soqcos::impl::Instance& otherImpl = systeminterface_test::implOf(other.get());
    matrix::unique_array rest(
        soqcos::loadDiscreteStateField(&otherImpl, qcos::COSGetPublicClient(), save.get()));

    EXPECT_TRUE(isEmptyDouble(rest.get()));
    matrix::unique_array pub(
        systeminterface_test::objectOf(other.get())->getPropertyArray("DsPub"));
    EXPECT_EQ(scalarOf(pub.get()), 21.0);
    // The index is looked up in the other object's own manager, because stateIndex and
    // managerValue ask the fixture's object.
    sysobj::StateManager& states = otherImpl.getSysObj()->discreteStates();
    matrix::unique_array prot(states.getState(states.getStateIndexForQCOS("DsProt")));
    EXPECT_EQ(scalarOf(prot.get()), 22.0);
}

} // namespace
