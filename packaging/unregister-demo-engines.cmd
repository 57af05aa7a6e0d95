@echo off
rem Removes the registration of the demo engines in demo\ (see register-demo-engines.cmd).
call "%~dp0register-demo-engines.cmd" /u %*
exit /b %ERRORLEVEL%
