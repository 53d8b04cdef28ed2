// What differs between the builds of the double: the entry point, the table it returns and the CPU check.
#include "tests/ndi_double/double_exports.h"
#include "tests/ndi_double/double_state.h"

#ifndef NDI_DOUBLE_VARIANT
#error "NDI_DOUBLE_VARIANT names the build"
#endif

DOUBLE_EXPORT const char* NdiDouble_Variant(void) {
    return NDI_DOUBLE_VARIANT;
}

bool VariantSupportsCpu() {
#ifdef NDI_DOUBLE_CPU_REFUSED
    return false;
#else
    return true;
#endif
}

#ifndef NDI_DOUBLE_NO_EXPORT
DOUBLE_EXPORT const NdiTable* NDIlib_v5_load(void) {
    DoubleState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Count(state, Operation::LOAD);
        LogLine(state, "load");
    }
#ifdef NDI_DOUBLE_NULL_TABLE
    return nullptr;
#else
    return DoubleTable();
#endif
}
#endif
