/*
 * Holds the single OperationState of the program, created on first use.
 */
#include "OperationState.h"

OperationState &operationState()
{
    static OperationState state;
    return state;
}
