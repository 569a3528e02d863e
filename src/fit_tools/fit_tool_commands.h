#pragma once
// Registers the FIT file tools with the command executor: the dialogs
// (preparations) and drivers of 905..909, 991, 992, of the repair tool and of the unify tool.

namespace velkora {

void registerFitToolCommands();

}  // namespace velkora
