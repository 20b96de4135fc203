#pragma once
// "Csúcskeresés" in the "Fit1" menu and its peak table window: the search on
// the shown range with the session's calibration and width function, the
// table's rows (sorted by a column the person picks) and a region's fit with
// every component drawn in the fit inspection window. The Qt dialog only
// shows this model (gui/peak_table_dialog).
#include <array>
#include <string>
#include <vector>

#include "core/draw/display_list.h"
#include "core/session/session_fwd.h"

namespace spk::peaktable {

// The columns: energy, area ± u, FWHM, significance (area / y*), nuclide.
inline constexpr int kColumns = 5;

// "Csúcskeresés": searches channels xmin..xmax of the shown spectrum (the
// width function the session holds when one was given, else the one the
// spectrum's strong single peaks give, as the command line does), keeps the
// significant peaks in s.foundPeaks, redraws the plot with their marks and
// shows the table; with no significant peak a message says so and no table
// opens. A search that cannot be made says why and leaves the peaks found
// before as they were.
void csucskereses_Click(Session& s);

struct Row {
  int peak = 0;  // index into s.foundPeaks.peaks
  std::array<std::string, kColumns> cells;
};

struct Table {
  std::string title;  // the menu item's caption
  std::array<std::string, kColumns> headers;
  std::vector<Row> rows;  // in the sort order
  int sortColumn = 0;
  bool ascending = true;
  bool visible = false;
};

// The table of s.foundPeaks in the session's language and number marks.
Table tableOf(const Session& s);

// A click on a column's header: sorted by it, ascending; the same column
// again turns the order round. Columns outside 0..4 change nothing.
void sortBy(Session& s, int column);

// A double-click on the row of peak `peak`: its region's fit in the fit
// inspection window, with the counts, the summed model, the background and
// every component Gaussian (on the background); the labels show that peak.
// The window's limit buttons and "Listába" are disabled: they belong to the
// single-peak fits. A peak index outside the table does nothing.
void showRegion(Session& s, int peak);

// The window was closed.
void close(Session& s);

// The colours of the region's drawing: the component Gaussians in turn and the
// background line.
Colour componentColour(int k);
Colour backgroundColour();

}  // namespace spk::peaktable
