// Authoring API: how C++ code writes a class of the host language (authors' classes and the
// framework's own host-language classes).
//
//   using namespace host::authoring;
//   ClassDef("Counter")
//       .inherits("quarn.System")
//       .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable", true))
//       .method(Method("stepImpl").in("obj").in("u").out("y").access(qcos::kAccessProtected)
//                   .body([](Call& c) { c.setOut(0, qxDuplicateArray(c.in(1))); }))
//       .define();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

namespace host::authoring {

// What a method body sees. Inputs are borrowed arrays (input 0 is the object array for
// ordinary methods); outputs set with setOut are owned by the caller of the method.
class Call {
public:
    Call(const qcos::COSClient* client, int nargout, int nargin, qxArray* const* in, qxArray** out)
        : client_(client), nargout_(nargout), nargin_(nargin), in_(in), out_(out) {}
    int nargin() const { return nargin_; }
    int nargout() const { return nargout_; }
    qxArray* in(int i) const { return i >= 0 && i < nargin_ ? in_[i] : nullptr; }
    // The object (element 0 of input 0), or null for static methods.
    qcos::COSInterface* self() const;
    // Takes ownership; replaces (and destroys) an earlier output i. i must be < max(nargout, 1).
    void setOut(int i, qxArray* value);
    int outputsSet() const { return outputsSet_; }
    // The context of the class that defines the method: its protected and private access.
    const qcos::COSClient* definitionContext() const { return context_; }
    const qcos::COSClient* client() const { return client_; }
    void setDefinitionContext(const qcos::COSClient* c) { context_ = c; }

private:
    const qcos::COSClient* client_;
    const qcos::COSClient* context_ = nullptr;
    int nargout_;
    int nargin_;
    qxArray* const* in_;
    qxArray** out_;
    int outputsSet_ = 0;
};

using Body = std::function<void(Call&)>;

class Method {
public:
    explicit Method(std::string name) : name_(std::move(name)) {}
    Method& in(std::string argName, std::string type = "any") {
        inputs_.push_back({std::move(type), std::move(argName)});
        return *this;
    }
    Method& varargin() {
        inputs_.push_back({"any", "varargin"});
        varargin_ = true;
        return *this;
    }
    Method& out(std::string argName, std::string type = "any") {
        outputs_.push_back({std::move(type), std::move(argName)});
        return *this;
    }
    Method& varargout() {
        outputs_.push_back({"any", "varargout"});
        varargout_ = true;
        return *this;
    }
    Method& access(int a) {
        access_ = a;
        return *this;
    }
    Method& extendedAccess(std::vector<std::string> classes) {
        access_ = qcos::kAccessExtended;
        extended_ = std::move(classes);
        return *this;
    }
    Method& isStatic() { return switchOn(static_); }
    Method& sealed() { return switchOn(sealed_); }
    Method& hidden() { return switchOn(hidden_); }
    Method& abstract() { return switchOn(abstract_); }
    Method& body(Body b) {
        body_ = std::move(b);
        return *this;
    }

    struct Arg {
        std::string type;
        std::string name;
    };
    std::string name_;
    std::vector<Arg> inputs_;
    std::vector<Arg> outputs_;
    bool varargin_ = false;
    bool varargout_ = false;
    int access_ = qcos::kAccessPublic;
    std::vector<std::string> extended_;
    bool static_ = false;
    bool sealed_ = false;
    bool hidden_ = false;
    bool abstract_ = false;
    Body body_;

private:
    Method& switchOn(bool& attribute) {
        attribute = true;
        return *this;
    }
};

class Prop {
public:
    explicit Prop(std::string name) : name_(std::move(name)) {}
    // Takes ownership of the array.
    Prop& defaultValue(qxArray* v) {
        default_ = std::shared_ptr<qxArray>(v, qxDestroyArray);
        return *this;
    }
    Prop& type(std::string typeName) {
        type_ = std::move(typeName);
        return *this;
    }
    Prop& access(int a) {
        getAccess_ = setAccess_ = a;
        return *this;
    }
    Prop& getAccess(int a) {
        getAccess_ = a;
        return *this;
    }
    Prop& setAccess(int a) {
        setAccess_ = a;
        return *this;
    }
    Prop& dependent() { return withFlag(qcos::kPropDependent); }
    Prop& abstract() { return withFlag(qcos::kPropAbstract); }
    Prop& transient() { return withFlag(qcos::kPropTransient); }
    Prop& constant() { return withFlag(qcos::kPropConstant); }
    Prop& hidden() { return withFlag(qcos::kPropHidden); }
    Prop& isStatic() { return withFlag(qcos::kPropStatic); }
    // An attribute of the meta-property the class declares its properties with
    // ("Nontunable", "Logical", "DiscreteState" ...). Unknown names are refused at definition.
    Prop& attr(std::string name, bool value = true) {
        attributes_.emplace_back(std::move(name), value);
        return *this;
    }
    // Get and set methods (the body gets the object as input 0; the set method the value as
    // input 1).
    Prop& getMethod(Body b) {
        get_ = std::move(b);
        return *this;
    }
    Prop& setMethod(Body b) {
        set_ = std::move(b);
        return *this;
    }

    std::string name_;
    std::shared_ptr<qxArray> default_{nullptr, qxDestroyArray};
    std::string type_ = "any";
    int getAccess_ = qcos::kAccessPublic;
    int setAccess_ = qcos::kAccessPublic;
    unsigned flags_ = 0;
    std::vector<std::pair<std::string, bool>> attributes_;
    Body get_;
    Body set_;

private:
    Prop& withFlag(unsigned flag) {
        flags_ |= flag;
        return *this;
    }
};

class ClassDef {
public:
    explicit ClassDef(std::string fullName) : name_(std::move(fullName)) {}
    ClassDef& inherits(std::string superclass) {
        supers_.push_back(std::move(superclass));
        return *this;
    }
    // A class attribute of the meta-class ("StrictDefaults") or of the host ("Abstract",
    // "Sealed", "Hidden").
    ClassDef& attr(std::string name, bool value = true) {
        attributes_.emplace_back(std::move(name), value);
        return *this;
    }
    ClassDef& property(Prop p) {
        props_.push_back(std::move(p));
        return *this;
    }
    // A member of an enumeration class with its underlying integer value; a class with members
    // is an enumeration.
    ClassDef& enumMember(std::string name, std::int64_t value) {
        enumMembers_.emplace_back(std::move(name), value);
        return *this;
    }
    ClassDef& method(Method m) {
        methods_.push_back(std::move(m));
        return *this;
    }
    // The file the class is written in, as the function dispatcher reports it
    // (qdFindFunctionFromUserSpecifiedName, qd/Dispatcher.hpp). A class without one has no file
    // information.
    ClassDef& sourceFile(std::string path) {
        sourceFile_ = std::move(path);
        return *this;
    }
    // The host's run-time search of the global variables of a class written in a ".q" file:
    // adds the hidden public method "findRuntimeGlobals"(obj) -> (names, stepOrOutput, update),
    // which answers the three lists as 1-by-n string arrays.
    ClassDef& runtimeGlobals(std::vector<std::string> names, std::vector<std::string> stepOrOutput,
                             std::vector<std::string> update);
    // Makes the class known to the host. It is defined on first use; a class of that name that is
    // defined already is redefined at once (live objects get their instance update).
    void define() const;

    std::string name_;
    std::vector<std::string> supers_;
    std::vector<std::pair<std::string, bool>> attributes_;
    std::vector<Prop> props_;
    std::vector<Method> methods_;
    std::vector<std::pair<std::string, std::int64_t>> enumMembers_;
    std::string sourceFile_; // empty: no file information
};

// Forgets a host-language class that was never defined (tests).
void undeclare(const std::string& fullName);

} // namespace host::authoring
