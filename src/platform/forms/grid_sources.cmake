set(TB_GRID_SOURCES TRzStringGrid.cpp TRzStringGrid.h TCanvas.cpp TCanvas.h)
