// Clearing the model's shared records between columns.
#pragma once

// Every word of every record of records.def to zero: each column's run starts from the same state.
extern "C" __attribute__((visibility("default"))) void KDXR_CLEAR_RECORDS();
