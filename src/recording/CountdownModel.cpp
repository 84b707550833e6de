// The countdown model is declared whole in its header; its meta-object code
// is compiled here.
#include "CountdownModel.h"

#include "moc_CountdownModel.cpp"
