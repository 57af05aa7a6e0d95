@echo off
rem Registers the demo engines in demo\ with the regsvr32 of their bitness
rem (@BITS@-bit). /u removes the registration again, /q skips the closing pause.
rem Exit code: 0 done, 1 wrong Windows, 2 files missing, 3 regsvr32 failed,
rem 5 administrator rights missing.
setlocal EnableExtensions
set "HERE=%~dp0"
set "BITS=@BITS@"
set "UNDO="
set "QUIET="
:args
if "%~1"=="" goto parsed
if /i "%~1"=="/u" set "UNDO=/u"
if /i "%~1"=="/q" set "QUIET=1"
shift
goto args
:parsed
set "DONE=registered"
if defined UNDO set "DONE=unregistered"

rem A 32-bit cmd on 64-bit Windows sees PROCESSOR_ARCHITEW6432.
set "WINBITS=32"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "WINBITS=64"
if /i "%PROCESSOR_ARCHITECTURE%"=="ARM64" set "WINBITS=64"
if defined PROCESSOR_ARCHITEW6432 set "WINBITS=64"

if "%BITS%"=="64" (
  if "%WINBITS%"=="32" (
    echo This is the 64-bit RekenTest package; this Windows is 32-bit and cannot
    echo run it. Take the 32-bit package, RekenTest-@VERSION@-win32.zip, instead.
    set "CODE=1"
    goto end
  )
  rem System32 holds the 64-bit regsvr32; a 32-bit cmd reaches it as Sysnative.
  set "REGSVR32=%SystemRoot%\System32\regsvr32.exe"
  if defined PROCESSOR_ARCHITEW6432 set "REGSVR32=%SystemRoot%\Sysnative\regsvr32.exe"
) else (
  rem On 64-bit Windows the 32-bit regsvr32 is the one in SysWOW64.
  set "REGSVR32=%SystemRoot%\System32\regsvr32.exe"
  if "%WINBITS%"=="64" set "REGSVR32=%SystemRoot%\SysWOW64\regsvr32.exe"
)

set "CODE=0"
for %%E in (QelReken DovReken ZepReken) do (
  if not exist "%HERE%demo\%%E.dll" (
    echo %%E.dll is missing from "%HERE%demo". Unzip the whole package first.
    set "CODE=2"
    goto end
  )
)
for %%E in (QelReken DovReken ZepReken) do call :one %%E
if "%CODE%"=="0" (
  echo All three demo engines are %DONE% for @BITS@-bit programs.
  goto end
)
rem regsvr32 gives 5 when the engine could not write its registry keys.
"%SystemRoot%\System32\net.exe" session >nul 2>&1
if errorlevel 1 (
  echo.
  echo Administrator rights are missing. Right-click %~nx0 and choose
  echo "Run as administrator", or run it from an administrator command prompt.
  set "CODE=5"
)
goto end

:one
"%REGSVR32%" /s %UNDO% "%HERE%demo\%1.dll"
if errorlevel 1 (
  echo %1.dll: NOT %DONE% ^(regsvr32 exit code %ERRORLEVEL%^).
  set "CODE=3"
) else (
  echo %1.dll: %DONE%.
)
exit /b 0

:end
if not defined QUIET pause
exit /b %CODE%
