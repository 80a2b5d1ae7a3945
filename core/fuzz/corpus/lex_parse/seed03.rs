pub fn unknown_error_format() -> Result<(), String> {
    Ok(())
}