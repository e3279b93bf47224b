// The trend window's export, report and sample-rate commands, which reach
// the export and dialog units once those are on the main line; until then
// they do nothing.
#include "panels/trender.h"

void TTrender::CustRateClick() {}
void TTrender::CSVClick() {}
void TTrender::PreviewClick() {}
void TTrender::Print1Click() {}
void TTrender::ExportClick(int) {}
void TTrender::CreateMailClick() {}
void TTrender::Comments1Click() {}
