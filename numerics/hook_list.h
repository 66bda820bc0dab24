// Hook records are declared from one list per record, so that whatever walks a record (the start-up check
// that every hook is installed) sees the same members as the declaration:
//
//   #define MY_HOOKS(X) X(pfnRepaint, void(TXLAWindow*)) X(pfnTitle, std::string())
//   struct MyHooks { MY_HOOKS(TOLVEX_DECLARE_HOOK) };
//
// Each entry is (member name, function type); the member is a pointer to that function type, null until
// the owner of the service installs it.
#pragma once

template <class Signature> using HookPointer = Signature*;

#define TOLVEX_DECLARE_HOOK(name, signature) HookPointer<signature> name = nullptr;
