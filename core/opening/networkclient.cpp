/*
 * Empty defaults, so a subclass overrides only the outcomes it handles.
 */
#include "networkclient.h"

void NetworkClient::requestFinished(QNetworkReply *) { }

void NetworkClient::requestError(QNetworkReply *) { }
