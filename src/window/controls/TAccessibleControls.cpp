/*
 * Registers one interface factory per control class; each factory answers only for its exact
 * class, so the order of the calls does not matter.
 */
#include "TAccessibleControls.h"

#include "TAccessibleFactory.h"
#include "TRzEdit.h"
#include "TRzEditAccessible.h"
#include "TRzStringGrid.h"
#include "TRzStringGridAccessible.h"
#include "TRzURLLabel.h"
#include "TRzURLLabelAccessible.h"

void TAccessibleControls::Install() {
    TAccessibleFactory<TRzStringGrid, TRzStringGridAccessible>::Install();
    TAccessibleFactory<TRzURLLabel, TRzURLLabelAccessible>::Install();
    TAccessibleFactory<TRzEdit, TRzEditAccessible>::Install();
}
