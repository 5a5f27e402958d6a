// The web-management service's SOAP interface, as the service speaks it:
// SOAP 1.1, RPC style, SOAP encoding, plain HTTP. soapcpp2 generates the
// client proxy and the test's server stub from this file at build time.
// A single '_' in a name stands for '-' on the wire ("param-1").

// soapcpp2 reads only "//gsoap" with no blank as a directive.
// clang-format off
//gsoap ns2 service name: WebManagement
//gsoap ns2 service namespace: urn:WebManagement
//gsoap ns2 service style: rpc
//gsoap ns2 service encoding: encoded
//gsoap ns2 service method-action: CreateValidationCode ""
//gsoap ns2 service method-action: PhoneUserRegister ""
//gsoap ns2 service method-action: UpdateUserPwdWithOldPwd ""
// clang-format on

int ns2__CreateValidationCode(std::string phonenumber, int& code);

int ns2__PhoneUserRegister(std::string phonenumber, std::string code, int& Ret);

int ns2__UpdateUserPwdWithOldPwd(LONG64 param_1, std::string oldpwd, std::string newpwd, bool& ret);
