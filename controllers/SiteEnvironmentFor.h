#pragma once
// The site layer's environment taken from the client's settings record: its paths and
// site base as they are now, and the account texts as they are at each request.
class AppSettings;

void InstallSiteEnvironment(const AppSettings& settings);
