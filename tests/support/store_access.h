// Tests arrange the model values of the parameter store directly: the program writes them only through
// SetModelValue, SetSlot and the packing (fitting/parameter_store.h) and reads them as const references, but
// the objects behind those references are not const.
#pragma once

template <class T>
T& Writable(const T& value) {
    return const_cast<T&>(value);
}
