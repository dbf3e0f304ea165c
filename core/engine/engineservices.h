// Installs the creation hooks of the services this library provides, so that the service registry
// makes them on first use: the two helper clients and the analysis cache. The application calls it
// once at start-up, before it installs its own position client.
#pragma once

void installEngineServices();
