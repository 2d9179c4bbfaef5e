// Method signatures and method infos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qcos/COSClient.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSValue.hpp>
#include <qcos/HostAllocated.hpp>

namespace qcos {

// The declared inputs and outputs of a method. Inputs include the object (input 0) for
// ordinary methods.
class COSMethodSignature {
public:
    struct Argument {
        std::string type; // "any", "double scalar", "PositiveInteger", "<class> scalar" ...
        std::string name; // may be empty
        // What the type name says, decided once when the argument is declared: a raw scalar
        // ("double scalar", "logical scalar") or "any" (nothing to validate).
        bool rawScalar = false;
        bool any = false;
        // The repository's type of that name, kept while the repository is unchanged.
        COSTypeCache resolvedType;
    };

    // A new, empty signature owned by the caller.
    static COSMethodSignature* createMethodSignature();
    virtual ~COSMethodSignature() = default;

    void addInput(const char* type) { inputs_.push_back(argument(type, "")); }
    void addInput(const char* type, const char* name) { inputs_.push_back(argument(type, name)); }
    void addOutput(const char* type) { addOutput(type, ""); }
    void addOutput(const char* type, const char* name) {
        outputs_.push_back(argument(type, name));
        anyRawScalarOutput_ = anyRawScalarOutput_ || outputs_.back().rawScalar;
    }
    // Marks the last input (output) as the variable list; no effect when there is none.
    void setLastInputVarargin() { varargin_ = !inputs_.empty(); }
    void setLastOutputVarargout() { varargout_ = !outputs_.empty(); }

    // Inputs a call must give: all declared ones but a variable list, unless set lower (for
    // trailing optional inputs).
    void setNumRequiredInputs(int n) { requiredInputs_ = n; }
    int getNumRequiredInputs() const {
        const int all = getNumInputs() - (varargin_ ? 1 : 0);
        return requiredInputs_ >= 0 && requiredInputs_ < all ? requiredInputs_ : all;
    }
    int getNumInputs() const { return static_cast<int>(inputs_.size()); }
    int getNumOutputs() const { return static_cast<int>(outputs_.size()); }
    bool endsInVarargin() const { return varargin_; }
    bool endsInVarargout() const { return varargout_; }
    const std::vector<Argument>& inputs() const { return inputs_; }
    const std::vector<Argument>& outputs() const { return outputs_; }
    // Whether any output is declared a raw scalar (kept as outputs are added).
    bool hasRawScalarOutput() const { return anyRawScalarOutput_; }

protected:
    COSMethodSignature() = default;

private:
    static Argument argument(const char* type, const char* name) {
        Argument a;
        a.type = type;
        a.name = name;
        a.rawScalar = isRawScalarType(type);
        a.any = a.type == "any";
        return a;
    }

    std::vector<Argument> inputs_;
    std::vector<Argument> outputs_;
    bool varargin_ = false;
    bool varargout_ = false;
    bool anyRawScalarOutput_ = false;
    int requiredInputs_ = -1;
};

// Describes one method to the class-object system; the body is `invoke`.
class COSMethodInfo : public HostAllocated {
public:
    virtual ~COSMethodInfo() = default;

    virtual const char* getName() const = 0;
    virtual const char* getDescription() const { return getName(); }
    virtual const char* getDetailedDescription() const { return nullptr; }
    virtual int getMemberAccess() const { return kAccessPublic; }
    // For access 4 and 5: the classes (full names) that may call the method.
    virtual std::vector<std::string> getExtendedAccess() const { return {}; }
    virtual const COSMethodSignature* getSignature() const = 0;
    // `inArgs[0]` is the object (for non-static methods). `nOutArgs` is in/out: the number of
    // outputs asked for on entry, the number produced on return. `outArgs` has room for at least
    // max(nOutArgs, declared outputs, 1) values. Outputs are owned by the caller on return.
    virtual void invoke(const COSClient* client, int& nOutArgs, COSValue* outArgs, int nInArgs,
                        const COSValue* inArgs) const = 0;
    virtual bool isFirstArgDispatch() const { return true; }
    virtual bool isStatic() const { return false; }
    virtual bool isAbstract() const { return false; }
    virtual bool isSealed() const { return false; }
    virtual bool isVisible() const { return true; }
    virtual bool isDestructible() const { return false; }
    virtual bool isLocked() const { return false; }
    virtual bool isExplicit() const { return false; }
    // Whether the method may be called from outside the host language (generated code).
    virtual bool isExternallyCallable() const { return false; }
};

// A method declared without a body: a subclass of the declaring class supplies the body under the
// same name. The method counts as abstract and is not sealed; calling it raises the host error
// "quarnhost:cos:abstractMethodCalled" (the method name).
class AbstractMethodInfo : public COSMethodInfo {
public:
    void invoke(const COSClient* client, int& nOutArgs, COSValue* outArgs, int nInArgs,
                const COSValue* inArgs) const override;
    bool isAbstract() const override { return true; }
    bool isSealed() const override { return false; }
};

} // namespace qcos
