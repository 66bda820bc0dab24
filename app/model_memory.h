// The values each model of the Model menu keeps for itself. Leaving a model keeps its values: the slots and
// fit flags of the parameter vector, the included species, the noise and baseline switches, the radio
// pairs, whether its species are given by M or by D, and the options its dialog sets beside the store.
// Choosing the model again brings them back in place of what its command seeds, so that nothing of the
// models chosen in between is in it. What belongs to the data stays with the data whatever model is chosen:
// meniscus and bottom, the time offset, the solvent (vbar, buffer density and viscosity, hydration), the
// fit limits. A model chosen for the first time takes what its command seeds.
//
// A model is known by its model flags (fitting/model_flags.h) and the plain c(s) kind, without the options
// that its dialog sets (the nonideal first species, the self-association variant, the extra species of the
// hybrid) and without the state of a boundary analysis' result and direction.
#pragma once

class TXLAWindow;

// Whether a command chooses a model: the items of the Model menu, the two equilibrium models and the
// electrophoresis loader. The response table runs each inside a TModelChoice.
bool IsModelCommand(int nCommandId);

// The span of a model command. Constructed, it keeps the values of the current model; destroyed, it
// brings back the values the model now chosen kept, unless the command chose the model it left or a model
// chosen for the first time. Commands called by a command inside its span (c(M) as the first step of every
// continuous model, ls-g*(s) in its zone and electrophoresis forms, ...) open no span of their own.
class TModelChoice {
  public:
    explicit TModelChoice(TXLAWindow* pWindow);
    ~TModelChoice();
    TModelChoice(const TModelChoice&) = delete;
    TModelChoice& operator=(const TModelChoice&) = delete;

  private:
    bool bOutermost;
};

// Brings the kept values of the model chosen back now rather than at the end of the command's span: for the
// steps of a command that the values brought back must not undo (a question answered on the way in, the
// defaults of an automatic load). Does nothing outside a span, or when it was done in this span already.
void ReturnToChosenModel(TXLAWindow* pWindow);

// While it lives, the model commands neither keep nor bring back values: the values of the model come from
// elsewhere (the best-parameter file).
class TModelMemoryHold {
  public:
    TModelMemoryHold();
    ~TModelMemoryHold();
    TModelMemoryHold(const TModelMemoryHold&) = delete;
    TModelMemoryHold& operator=(const TModelMemoryHold&) = delete;
};

// Keeps the values of the current model outside a span (the model reset when a model is left by a caller
// that opened none); inside a span or a hold it does nothing.
void KeepValuesOfCurrentModel();

// Every model forgets its values (a new main window).
void ForgetModelValues();
