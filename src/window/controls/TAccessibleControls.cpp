/*
 * Registers one factory per control class; each returns null for other classes, so their order
 * does not matter.
 */
#include "TAccessibleControls.h"

#include "TAccessibleFactory.h"
#include "TRzStringGrid.h"
#include "TRzStringGridAccessible.h"
#include "TRzURLLabel.h"
#include "TRzURLLabelAccessible.h"

void TAccessibleControls::Install() {
    TAccessibleFactory<TRzStringGrid, TRzStringGridAccessible>::Install();
    TAccessibleFactory<TRzURLLabel, TRzURLLabelAccessible>::Install();
}
